/*
 * Carries out the edits of a world on two layers: the wrappers owned here and the engine world,
 * which takes over the symbol or production inside a wrapper when it is inserted. Insertions fill
 * the look-up maps and both layers before listeners hear of them. Removals of symbols and
 * productions first take the wrapper out of the maps and the list, then notify, and only then
 * finish in the engine world. The maps lead from names and engine pointers back to wrappers, so
 * they have to change together with the lists.
 */
#include "world/ToolWorldDefinition.h"

#include <algorithm>

namespace {

// `Signature` cannot be deduced from the nested list type, so callers spell it out. A listener
// that throws ends the loop: later listeners miss the notice and the exception reaches the caller
// of the edit.
template <class Signature, class... Args>
void Notify(const typename EventDetails::Connection<Signature>::List& list, const Args&... args) {
    for (const EventDetails::Connection<Signature>* connection : list) {
        (*connection)(args...);
    }
}

// Moves the first occurrence of `item` out of `list`, keeping the order of the rest.
template <class T>
std::unique_ptr<T> TakeOut(std::vector<std::unique_ptr<T>>& list, const T* item) {
    // `item` has to be in `list`, because the position found is used directly.
    auto position = std::find_if(list.begin(), list.end(), [item](const std::unique_ptr<T>& entry) {
        return entry.get() == item;
    });
    // Ownership moves out before the erase, which would otherwise destroy the object.
    std::unique_ptr<T> taken = std::move(*position);
    list.erase(position);
    return taken;
}

// Runs the rest of a removal after its notice even when a listener throws, so that a failing
// listener cannot leave the two layers of the world out of step.
template <class NoticeCall, class Finish>
void NotifyThenFinish(NoticeCall notice, Finish finish) {
    try {
        notice();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

}  // namespace

ToolWorldDefinition::ToolWorldDefinition(ResourceManager* resources)
    : resources(resources), world(resources) {}

ToolSymbol* ToolWorldDefinition::AddSymbol(const std::string& name,
                                           std::unique_ptr<Symbol> symbol) {
    return InsertSymbol(symbols.size(), name, std::move(symbol), std::nullopt);
}

ToolSymbol* ToolWorldDefinition::InsertSymbol(std::size_t index, const std::string& name,
                                              std::unique_ptr<Symbol> symbol,
                                              const std::optional<std::filesystem::path>& model) {
    auto added = std::make_unique<ToolSymbol>(name, std::move(symbol));
    // The model is set on the wrapper before it joins the world, so listeners get a single
    // symbolAdded notice and no symbolChanged.
    if (model) {
        added->SetModel(resources, *model);
    }
    ToolSymbol* result = added.get();
    InsertSymbol(index, std::move(added));
    return result;
}

// The common path for new symbols and for those read from a file. If the name is already taken,
// `symbolsByName` switches to the symbol inserted last, while the older one stays in the list. The
// same index goes to the engine world and to `symbols`, which keeps their orders alike.
void ToolWorldDefinition::InsertSymbol(std::size_t index, std::unique_ptr<ToolSymbol> symbol) {
    ToolSymbol* inserted = symbol.get();
    toolSymbolOf[inserted->symbol] = inserted;
    symbolsByName[inserted->name] = inserted;
    namesBySymbol[inserted] = inserted->name;
    // Only ownership leaves the wrapper; its raw `symbol` pointer still leads to the engine
    // symbol.
    world.InsertSymbol(index, std::move(inserted->ownedSymbol));
    symbols.insert(symbols.begin() + static_cast<std::ptrdiff_t>(index), std::move(symbol));
    Notify<void(const ToolSymbol*)>(symbolAdded, static_cast<const ToolSymbol*>(inserted));
}

void ToolWorldDefinition::RemoveSymbol(ToolSymbol* symbol) {
    // Copied, because the map entry that holds the name is erased two lines below.
    const std::string name = namesBySymbol[symbol];
    toolSymbolOf.erase(symbol->symbol);
    namesBySymbol.erase(symbol);
    std::unique_ptr<ToolSymbol> removed = TakeOut(symbols, symbol);

    // Only a world read from a file can hold two symbols of one name. The name then stays
    // with the last remaining one, as if the file had been read without the removed symbol.
    auto named = symbolsByName.find(name);
    // The name is reassigned only if it led to the removed symbol. With symbols named A, B, A it
    // leads to the third; removing that one searches from the back, passes B and settles on the
    // first. Removing the first instead leaves the entry alone.
    if (named != symbolsByName.end() && named->second == symbol) {
        symbolsByName.erase(named);
        for (auto other = symbols.rbegin(); other != symbols.rend(); ++other) {
            if ((*other)->name == name) {
                symbolsByName[name] = other->get();
                break;
            }
        }
    }

    // During the notice `removed` keeps the wrapper alive, but the look-ups no longer find it:
    // SymbolName returns an empty string, so a listener has to ask the symbol itself for its name.
    NotifyThenFinish(
        [&] {
            Notify<void(const ToolSymbol*)>(symbolRemoved, static_cast<const ToolSymbol*>(symbol));
        },
        [&] {
            // The engine symbol goes first, since its draw callbacks point into the wrapper and
            // its address is read from there.
            world.RemoveSymbol(symbol->symbol);
            removed.reset();
        });
}

ToolProduction* ToolWorldDefinition::CreateProduction(ToolSymbol* lhs, FadeType fade) {
    return InsertProduction(productions.size(), lhs, fade);
}

ToolProduction* ToolWorldDefinition::InsertProduction(std::size_t index, ToolSymbol* lhs,
                                                      FadeType fade) {
    auto created =
        std::make_unique<ToolProduction>(std::make_unique<Production>(lhs->symbol, fade));
    ToolProduction* result = created.get();
    // Registered before the notice, so a listener can already find the wrapper from the engine
    // production.
    toolProductionOf[result->production] = result;
    world.InsertProduction(index, std::move(result->ownedProduction));
    productions.insert(productions.begin() + static_cast<std::ptrdiff_t>(index),
                       std::move(created));
    Notify<void(const ToolProduction*)>(productionAdded,
                                        static_cast<const ToolProduction*>(result));
    return result;
}

void ToolWorldDefinition::RemoveProduction(ToolProduction* production) {
    // Saved now because the wrapper is destroyed before the engine production is removed.
    Production* engineProduction = production->production;
    toolProductionOf.erase(engineProduction);
    std::unique_ptr<ToolProduction> removed = TakeOut(productions, production);
    NotifyThenFinish(
        [&] {
            Notify<void(const ToolProduction*)>(productionRemoved,
                                                static_cast<const ToolProduction*>(production));
        },
        [&] {
            removed.reset();
            world.RemoveProduction(engineProduction);
        });
}

int ToolWorldDefinition::AddChild(ToolProduction* production, ToolSymbol* child) {
    // The count before the insertion is the new child's index: with two children present, the
    // third gets 2.
    const int index = static_cast<int>(production->transforms.size());
    InsertChild(production, index, child, Transform{});
    return index;
}

void ToolWorldDefinition::InsertChild(ToolProduction* production, int index, ToolSymbol* child,
                                      const Transform& transform) {
    production->InsertChild(index, transform, child);
    Notify<void(const ToolProduction*, int)>(childAdded,
                                             static_cast<const ToolProduction*>(production), index);
}

void ToolWorldDefinition::RemoveChild(ToolProduction* production, int index) {
    production->RemoveChild(index);
    // Sent after the child is gone from both lists, so `index` tells where it was. After child 1
    // of three is removed, index 1 already holds the former child 2.
    Notify<void(const ToolProduction*, int)>(childRemoved,
                                             static_cast<const ToolProduction*>(production), index);
}

void ToolWorldDefinition::SetChildTransform(ToolProduction* production, int index,
                                            const Transform& transform) {
    production->SetTransform(index, transform);
    Notify<void(const ToolProduction*)>(productionChanged,
                                        static_cast<const ToolProduction*>(production));
}

void ToolWorldDefinition::SetFade(ToolProduction* production, FadeType fade) {
    // The wrapper keeps no fade of its own; the engine production is the one place that stores it,
    // and FileBytes reads it back from there.
    production->production->SetFade(fade);
    Notify<void(const ToolProduction*)>(productionChanged,
                                        static_cast<const ToolProduction*>(production));
}

void ToolWorldDefinition::SetModel(ToolSymbol* symbol, const std::filesystem::path& model) {
    symbol->SetModel(resources, model);
    // The notice does not wait for loading, so a listener may find the model not ready yet.
    Notify<void(const ToolSymbol*)>(symbolChanged, static_cast<const ToolSymbol*>(symbol));
}

void ToolWorldDefinition::ClearModel(ToolSymbol* symbol) {
    symbol->ClearModel();
    Notify<void(const ToolSymbol*)>(symbolChanged, static_cast<const ToolSymbol*>(symbol));
}

void ToolWorldDefinition::SetThreshold(ToolSymbol* symbol, float threshold) {
    symbol->symbol->SetThreshold(threshold);
    Notify<void(const ToolSymbol*)>(symbolChanged, static_cast<const ToolSymbol*>(symbol));
}

ToolSymbol* ToolWorldDefinition::FindSymbol(const std::string& name) const {
    auto found = symbolsByName.find(name);
    return found == symbolsByName.end() ? nullptr : found->second;
}

std::string ToolWorldDefinition::SymbolName(const ToolSymbol* symbol) const {
    // The pointer serves only as a key and is not dereferenced, so null or a symbol already
    // removed is allowed and gives an empty name.
    auto found = namesBySymbol.find(symbol);
    return found == namesBySymbol.end() ? std::string() : found->second;
}

ToolSymbol* ToolWorldDefinition::ToolSymbolOf(const Symbol* symbol) const {
    auto found = toolSymbolOf.find(symbol);
    return found == toolSymbolOf.end() ? nullptr : found->second;
}

ToolProduction* ToolWorldDefinition::ToolProductionOf(const Production* production) const {
    auto found = toolProductionOf.find(production);
    return found == toolProductionOf.end() ? nullptr : found->second;
}

// The order comes from the map. Symbols that share a name appear once, so the result can be
// shorter than Symbols().
std::vector<ToolSymbol*> ToolWorldDefinition::SymbolsByName() const {
    std::vector<ToolSymbol*> result;
    result.reserve(symbolsByName.size());
    for (const auto& [name, symbol] : symbolsByName) {
        result.push_back(symbol);
    }
    return result;
}

// Names are found by way of the engine pointers. A symbol that is no longer registered contributes
// an empty name, so for such a child only the blank is added.
std::string ToolWorldDefinition::DescribeProduction(const Production* production) const {
    std::string text = SymbolName(ToolSymbolOf(production->Lhs())) + " ->";
    for (const ProductionChild& child : production->Children()) {
        text += ' ';
        text += SymbolName(ToolSymbolOf(child.symbol));
    }
    return text;
}

std::optional<std::filesystem::path> ToolWorldDefinition::FilePath() const {
    if (!filePath.IsConstructed()) {
        return std::nullopt;
    }
    return *filePath;
}
