/*
 * Makes edits on the world and keeps, for those that can be undone, a pair of closures that
 * reverse and repeat them. An operation first reads what it needs as plain values, with places in
 * lists instead of pointers, then hands the closures to Record, which runs the redo closure to
 * make the change and appends the step. Undo and Redo move the `done` count over that same list,
 * and listeners hear of it afterwards. A place is right just in the world state its step saw, so a
 * change that shifts the lists without a step would make later closures hit other objects.
 */
#include "editor/core/EditHistory.h"

#include "foundation/Check.h"
#include "world/ToolProduction.h"
#include "world/ToolSymbol.h"
#include "world/ToolWorldDefinition.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Compares addresses, so an item that is not in this world's list, such as one already removed,
// fails the check instead of yielding a place.
template <class T>
std::size_t IndexIn(const std::vector<std::unique_ptr<T>>& list, const T* item) {
    const auto found = std::find_if(list.begin(), list.end(),
                                    [item](const auto& entry) { return entry.get() == item; });
    TESSARY_CHECK(found != list.end(), item, list.size());
    return static_cast<std::size_t>(found - list.begin());
}

std::optional<std::filesystem::path> ModelPath(const ToolSymbol* symbol) {
    const ToolSymbol::ModelInfo* model = symbol->GetModelInfo();
    return model ? std::optional(model->path) : std::nullopt;
}

}  // namespace

EditHistory::EditHistory(ToolWorldDefinition& world, std::size_t limit)
    : world(world), limit(limit) {}

// The new symbol goes to the end: with three symbols its place is 3, and undo removes place 3.
// Record has already run the redo closure when SymbolAt looks the symbol up.
ToolSymbol* EditHistory::AddSymbol(const std::string& name) {
    const std::size_t index = world.Symbols().size();
    Record({addSymbolStep, [this, index] { world.RemoveSymbol(SymbolAt(index)); },
            [this, index, name] {
                world.InsertSymbol(index, name, std::make_unique<Symbol>(), std::nullopt);
            }});
    return SymbolAt(index);
}

// Name, threshold and model are copied before Record, because its redo removes the symbol they are
// read from. The caller's pointer must not be used afterwards; an undo puts a new object in the
// same place.
void EditHistory::RemoveSymbol(ToolSymbol* symbol) {
    const std::size_t index = SymbolIndex(symbol);
    const std::string name = symbol->Name();
    const float threshold = symbol->EngineSymbol()->Threshold();
    const std::optional<std::filesystem::path> model = ModelPath(symbol);
    Record({removeSymbolStep,
            [this, index, name, threshold, model] {
                auto restored = std::make_unique<Symbol>();
                restored->SetThreshold(threshold);
                world.InsertSymbol(index, name, std::move(restored), model);
            },
            [this, index] { world.RemoveSymbol(SymbolAt(index)); }});
}

void EditHistory::SetModel(ToolSymbol* symbol, const std::filesystem::path& model) {
    const std::size_t index = SymbolIndex(symbol);
    const std::optional<std::filesystem::path> before = ModelPath(symbol);
    Record({setModelStep,
            [this, index, before] {
                // A symbol that had no model before must be cleared again, as there is no old path
                // to set.
                if (before) {
                    world.SetModel(SymbolAt(index), *before);
                } else {
                    world.ClearModel(SymbolAt(index));
                }
            },
            [this, index, model] { world.SetModel(SymbolAt(index), model); }});
}

void EditHistory::ClearModel(ToolSymbol* symbol) {
    const std::optional<std::filesystem::path> before = ModelPath(symbol);
    // Undoing a clear dereferences the old path, so a symbol without a model gets no step and the
    // call goes straight to the world.
    if (!before) {
        world.ClearModel(symbol);
        return;
    }
    const std::size_t index = SymbolIndex(symbol);
    Record({clearModelStep, [this, index, before] { world.SetModel(SymbolAt(index), *before); },
            [this, index] { world.ClearModel(SymbolAt(index)); }});
}

void EditHistory::SetThreshold(ToolSymbol* symbol, float threshold) {
    const std::size_t index = SymbolIndex(symbol);
    const float before = symbol->EngineSymbol()->Threshold();
    Record({setThresholdStep,
            [this, index, before] { world.SetThreshold(SymbolAt(index), before); },
            [this, index, threshold] { world.SetThreshold(SymbolAt(index), threshold); }});
}

ToolProduction* EditHistory::CreateProduction(ToolSymbol* lhs, FadeType fade) {
    const std::size_t index = world.Productions().size();
    // The left side is kept by place because removing and restoring its symbol would leave a
    // pointer to the old object.
    const std::size_t lhsIndex = SymbolIndex(lhs);
    Record({addProductionStep, [this, index] { world.RemoveProduction(ProductionAt(index)); },
            [this, index, lhsIndex, fade] {
                world.InsertProduction(index, SymbolAt(lhsIndex), fade);
            }});
    return ProductionAt(index);
}

void EditHistory::RemoveProduction(ToolProduction* production) {
    struct Child {
        std::size_t symbol;
        Transform transform;
    };
    const Production* engineProduction = production->EngineProduction();
    const std::size_t index = ProductionIndex(production);
    const std::size_t lhsIndex = SymbolIndex(world.ToolSymbolOf(engineProduction->Lhs()));
    const FadeType fade = engineProduction->Fade();
    std::vector<Child> children;
    // The engine's children and the editor's transforms are read in parallel: entry i of both
    // describes the same child.
    for (std::size_t i = 0; i < production->Transforms().size(); ++i) {
        const Symbol* symbol = engineProduction->Children()[i].symbol;
        children.push_back({SymbolIndex(world.ToolSymbolOf(symbol)), production->Transforms()[i]});
    }
    Record({removeProductionStep,
            [this, index, lhsIndex, fade, children] {
                ToolProduction* restored = world.InsertProduction(index, SymbolAt(lhsIndex), fade);
                // Inserting in rising order makes each index equal the number of children already
                // restored, which brings back the original order.
                for (std::size_t i = 0; i < children.size(); ++i) {
                    world.InsertChild(restored, static_cast<int>(i), SymbolAt(children[i].symbol),
                                      children[i].transform);
                }
            },
            [this, index] { world.RemoveProduction(ProductionAt(index)); }});
}

void EditHistory::SetFade(ToolProduction* production, FadeType fade) {
    const std::size_t index = ProductionIndex(production);
    const FadeType before = production->EngineProduction()->Fade();
    Record({setFadeStep, [this, index, before] { world.SetFade(ProductionAt(index), before); },
            [this, index, fade] { world.SetFade(ProductionAt(index), fade); }});
}

int EditHistory::AddChild(ToolProduction* production, ToolSymbol* child) {
    return AppendChild(production, child, Transform{}, addChildStep);
}

int EditHistory::DuplicateChild(ToolProduction* production, int index) {
    ToolSymbol* symbol =
        world.ToolSymbolOf(production->EngineProduction()->Children()[index].symbol);
    return AppendChild(production, symbol, production->Transforms()[index], duplicateChildStep);
}

// Returns the place the child gets, the number of children before the insertion. The redo closure
// holds its own copy of `transform`, since the reference may point into the list that the
// insertion grows.
int EditHistory::AppendChild(ToolProduction* production, ToolSymbol* child,
                             const Transform& transform, const std::string& stepName) {
    const std::size_t productionIndex = ProductionIndex(production);
    const std::size_t symbolIndex = SymbolIndex(child);
    const int index = static_cast<int>(production->Transforms().size());
    Record({stepName,
            [this, productionIndex, index] {
                world.RemoveChild(ProductionAt(productionIndex), index);
            },
            [this, productionIndex, index, symbolIndex, transform] {
                world.InsertChild(ProductionAt(productionIndex), index, SymbolAt(symbolIndex),
                                  transform);
            }});
    return index;
}

void EditHistory::RemoveChild(ToolProduction* production, int index) {
    const std::size_t productionIndex = ProductionIndex(production);
    const std::size_t symbolIndex =
        SymbolIndex(world.ToolSymbolOf(production->EngineProduction()->Children()[index].symbol));
    const Transform transform = production->Transforms()[index];
    Record({removeChildStep,
            [this, productionIndex, index, symbolIndex, transform] {
                world.InsertChild(ProductionAt(productionIndex), index, SymbolAt(symbolIndex),
                                  transform);
            },
            [this, productionIndex, index] {
                world.RemoveChild(ProductionAt(productionIndex), index);
            }});
}

void EditHistory::SetChildTransform(ToolProduction* production, int index,
                                    const Transform& transform, const std::string& stepName) {
    const std::size_t productionIndex = ProductionIndex(production);
    auto redo = [this, productionIndex, index, transform] {
        world.SetChildTransform(ProductionAt(productionIndex), index, transform);
    };
    // A change joins the newest step if that step is the last one done and has the same gesture,
    // child and name. Its undo stays as it was and its redo is replaced: a drag taking x from 0 to
    // 1 and then 2 is one step that undoes to 0 and redoes to 2.
    if (gestureOpen && done == steps.size() && done > 0) {
        Step& last = steps[done - 1];
        if (last.gesture == gesture && last.production == productionIndex && last.child == index &&
            last.name == stepName) {
            // Run before it is stored, so a change that throws leaves the step's earlier redo in
            // place.
            redo();
            last.redo = std::move(redo);
            Fire();
            return;
        }
    }
    const Transform before = production->Transforms()[index];
    Step step{stepName,
              [this, productionIndex, index, before] {
                  world.SetChildTransform(ProductionAt(productionIndex), index, before);
              },
              std::move(redo)};
    step.production = productionIndex;
    step.child = index;
    step.gesture = gestureOpen ? gesture : 0;
    Record(std::move(step));
}

void EditHistory::BeginGesture() {
    // A fresh number keeps two drags of the same child apart as two steps. Counting up first also
    // keeps the first gesture off 0, which marks steps made outside one.
    ++gesture;
    gestureOpen = true;
}

void EditHistory::EndGesture() {
    gestureOpen = false;
}

std::string EditHistory::UndoName() const {
    return CanUndo() ? steps[done - 1].name : "";
}

std::string EditHistory::RedoName() const {
    return CanRedo() ? steps[done].name : "";
}

void EditHistory::Undo() {
    if (!CanUndo()) {
        return;
    }
    // Closes the gesture, so that the rest of a drag still in progress starts a new step instead
    // of rewriting an old one.
    gestureOpen = false;
    // The count moves after the closure has run, so a closure that throws leaves `done` where it
    // was.
    steps[done - 1].undo();
    --done;
    Fire();
}

void EditHistory::Redo() {
    if (!CanRedo()) {
        return;
    }
    gestureOpen = false;
    steps[done].redo();
    ++done;
    Fire();
}

void EditHistory::MarkSaved() {
    savedAt = done;
    Fire();
}

void EditHistory::MarkModified() {
    savedAt.reset();
    Fire();
}

void EditHistory::Record(Step step) {
    // Made first: a change that throws leaves no step behind.
    step.redo();
    // Steps undone earlier started from a world that this change has just replaced, so they can no
    // longer be redone.
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(done), steps.end());
    // With five steps saved at 5 and two undone, a new step brings `done` to 4. Keeping the mark
    // would make a fifth step look saved although the world differs.
    if (savedAt && *savedAt > done) {
        savedAt.reset();
    }
    steps.push_back(std::move(step));
    ++done;
    // One step is added at a time, so dropping one is enough. Counts then shift down: a save mark
    // of 400 becomes 399, while a mark of 0 is lost because the world before the dropped step is
    // out of reach.
    if (steps.size() > limit) {
        steps.pop_front();
        --done;
        if (savedAt) {
            savedAt = *savedAt == 0 ? std::nullopt : std::optional(*savedAt - 1);
        }
    }
    Fire();
}

void EditHistory::Fire() {
    for (const Notice* listener : changed) {
        (*listener)();
    }
}

std::size_t EditHistory::SymbolIndex(const ToolSymbol* symbol) const {
    return IndexIn(world.Symbols(), symbol);
}

std::size_t EditHistory::ProductionIndex(const ToolProduction* production) const {
    return IndexIn(world.Productions(), production);
}

// The place is not checked here; it holds because steps are undone and redone in strict order.
ToolSymbol* EditHistory::SymbolAt(std::size_t index) const {
    return world.Symbols()[index].get();
}

ToolProduction* EditHistory::ProductionAt(std::size_t index) const {
    return world.Productions()[index].get();
}
