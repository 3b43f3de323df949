/*
 * Carries out the production editor's commands on one production: its fade, its children and the
 * selected child's transform. Reads come from the production, while changes go through the scene's
 * selected-child methods or straight to the scene's history. Typed text is parsed and checked
 * before anything is changed, and a refusal comes back as an InputError. Commands on the selected
 * child do nothing when there is none. After a child is added or removed, the Follow methods bring
 * the scene's selection back in line with the new indices.
 */
#include "editor/core/ProductionEditCommands.h"

#include "editor/core/EditHistory.h"
#include "editor/core/NumberText.h"
#include "editor/core/ProductionEditScene.h"
#include "editor/core/TransformModifier.h"
#include "world/ToolProduction.h"
#include "world/ToolWorldDefinition.h"

#include <cmath>

namespace {

// Moves the scale straight towards a target. For a stored scale s and the target t this is
// the uniform scaling by t / s, which cannot be formed when s is 0 (or so small that t / s
// overflows): such a child could otherwise never be given a size again.
class ScaleToTransformModifier final : public TransformModifier {
public:
    explicit ScaleToTransformModifier(float target) : target(target) {}
    // Covers `fraction` of the way: from scale 0 to target 0.5, a fraction of 0.5 gives 0.25 and 1
    // gives 0.5. Nothing is divided, so a stored scale of 0 works.
    void Apply(Transform& transform, float fraction) const override {
        transform.scale += (target - transform.scale) * fraction;
    }

private:
    float target;
};

}  // namespace

ProductionEditCommands::ProductionEditCommands(ToolWorldDefinition& world,
                                               ToolProduction& production,
                                               ProductionEditScene& scene)
    : world(world), production(production), scene(scene) {}

std::string ProductionEditCommands::FadeLabel() const {
    const FadeType fade = production.EngineProduction()->Fade();
    for (const FadeEntry& entry : fadeEntries) {
        if (entry.value == fade) {
            return entry.label;
        }
    }
    // A fade without an entry in the table has an empty label.
    return {};
}

// A label that matches no entry changes nothing and adds no step to the history.
void ProductionEditCommands::SetFade(std::string_view label) {
    for (const FadeEntry& entry : fadeEntries) {
        if (label == entry.label) {
            scene.History().SetFade(&production, entry.value);
            return;
        }
    }
}

std::vector<std::string> ProductionEditCommands::ChildNames() const {
    std::vector<std::string> names;
    // Counts transforms but ChildName indexes the engine's children, so both lists must have the
    // same length and order.
    const int count = static_cast<int>(production.Transforms().size());
    for (int i = 0; i < count; ++i) {
        names.push_back(ChildName(i));
    }
    return names;
}

// `index` is not checked; it must be that of an existing child.
std::string ProductionEditCommands::ChildName(int index) const {
    const Symbol* symbol = production.EngineProduction()->Children()[index].symbol;
    return world.SymbolName(world.ToolSymbolOf(symbol));
}

std::vector<const ToolSymbol*> ProductionEditCommands::ChildSymbols() const {
    std::vector<const ToolSymbol*> symbols;
    for (const auto& child : production.EngineProduction()->Children()) {
        symbols.push_back(world.ToolSymbolOf(child.symbol));
    }
    return symbols;
}

// Tests the range rather than comparing with noSelection, because after a removal the scene can
// still hold an index past the last child until FollowChildRemoval runs.
bool ProductionEditCommands::HasSelection() const {
    const int selected = scene.Selected();
    return selected >= 0 && selected < static_cast<int>(production.Transforms().size());
}

std::optional<ProductionEditCommands::Fields> ProductionEditCommands::CurrentFields() const {
    if (!HasSelection()) {
        return std::nullopt;
    }
    const Transform& transform = production.Transforms()[scene.Selected()];
    Fields fields;
    for (int axis = 0; axis < 3; ++axis) {
        fields.position[axis] = NumberText::Format(transform.translation[axis]);
    }
    fields.scale = NumberText::Format(transform.scale);
    return fields;
}

void ProductionEditCommands::AddChild(ToolSymbol& symbol) {
    scene.History().AddChild(&production, &symbol);
}

void ProductionEditCommands::DuplicateSelected() {
    if (!HasSelection()) {
        return;
    }
    scene.History().DuplicateChild(&production, scene.Selected());
}

void ProductionEditCommands::RemoveSelected() {
    if (HasSelection()) {
        scene.History().RemoveChild(&production, scene.Selected());
    }
}

// The three texts are parsed before the child is moved, so a bad z field leaves x and y untouched
// too. They are checked even when no child is selected.
std::optional<ProductionEditCommands::InputError> ProductionEditCommands::SetPosition(
    const std::array<std::string, 3>& texts) {
    std::array<float, 3> target{};
    for (int axis = 0; axis < 3; ++axis) {
        const std::optional<float> value = NumberText::Parse(texts[axis]);
        if (!value) {
            // Parse gives no reason for refusing, so IsDecimal picks the message: "1e5" is not a
            // decimal, while forty nines are one but too large for a float.
            return InputError{NumberText::IsDecimal(texts[axis]) ? NumberText::tooLargeMessage
                                                                 : invalidPositionMessage,
                              invalidCaption};
        }
        target[axis] = *value;
    }
    if (!HasSelection()) {
        return std::nullopt;
    }
    const Transform& current = production.Transforms()[scene.Selected()];
    // The scene moves the child by a difference, not to a place: from 0.2 to a typed 0.5 the delta
    // is about 0.3.
    std::array<float, 3> delta{};
    for (int axis = 0; axis < 3; ++axis) {
        delta[axis] = target[axis] - current.translation[axis];
    }
    scene.TranslateSelected(delta, setPositionStep);
    return std::nullopt;
}

std::optional<ProductionEditCommands::InputError> ProductionEditCommands::SetScale(
    std::string_view text) {
    const std::optional<float> value = NumberText::Parse(text);
    if (!value) {
        return InputError{
            NumberText::IsDecimal(text) ? NumberText::tooLargeMessage : invalidScaleMessage,
            invalidCaption};
    }
    // Texts too small for a float were read as 0 and are refused here as well. This test comes
    // before the minimum so that 0 gets its own message.
    if (!(*value > 0.0f)) {
        return InputError{scaleNotPositiveMessage, invalidCaption};
    }
    if (*value < ProductionEditScene::minimumScale) {
        return InputError{scaleTooSmallMessage, invalidCaption};
    }
    if (!HasSelection()) {
        return std::nullopt;
    }
    const int selected = scene.Selected();
    const Transform& current = production.Transforms()[selected];
    // The scene scales by a factor: from 0.25 to a typed 0.5 it is 2. A stored scale of 0 makes it
    // infinite, as the typed value is above 0, and the other branch is taken.
    const float factor = *value / current.scale;
    if (std::isfinite(factor)) {
        scene.ScaleSelected(factor, setScaleStep);
    } else {
        // Sets the fitted transform through the history directly, under the same step name as the
        // usual way.
        scene.History().SetChildTransform(&production, selected,
                                          FitToUnitCube(current, ScaleToTransformModifier(*value)),
                                          setScaleStep);
    }
    return std::nullopt;
}

void ProductionEditCommands::ResetRotation() {
    if (!HasSelection()) {
        return;
    }
    const Quaternion& q = production.Transforms()[scene.Selected()].rotation;
    const float length2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // Written as a negated test so that a NaN length, for which the comparison is false, is
    // refused along with zero and infinity.
    if (!(length2 > 0.0f && std::isfinite(length2))) {
        // No rotation to undo that could be written down without NaN.
        return;
    }
    // The inverse of q is its conjugate divided by its squared length, which also holds when q is
    // not of unit length: for (0, 0, 0, 2) the squared length is 4, w becomes 0.5, and 2 times 0.5
    // gives the identity's 1.
    scene.RotateSelected({-q[0] / length2, -q[1] / length2, -q[2] / length2, q[3] / length2},
                         resetRotationStep);
}

// Call this once the child has left the production, since the count read here is taken as the
// children that remain. Returns the selection now in force.
int ProductionEditCommands::FollowChildRemoval() {
    const int before = scene.Selected();
    const int after =
        SelectionAfterRemoval(before, static_cast<int>(production.Transforms().size()));
    if (after != before) {
        scene.Select(after);
    } else {
        // The same index may now hold another child.
        scene.Rebuild();
    }
    return after;
}

// `index` is where the new child stands. Children from there on moved up by one, so with 2
// selected an insertion at 1 selects 3, while an insertion at 3 leaves it at 2. The child must
// already be in the production, or the new index could lie past the end.
int ProductionEditCommands::FollowChildInsertion(int index) {
    const int selected = scene.Selected();
    // noSelection is not an index and must not be shifted into one.
    if (selected != ProductionEditScene::noSelection && selected >= index) {
        scene.Select(selected + 1);
        return selected + 1;
    }
    return selected;
}

// Keeps the index unless it fell off the end: 2 with two children left becomes 1, 0 with none left
// becomes noSelection, and 1 with three left stays 1.
int ProductionEditCommands::SelectionAfterRemoval(int selected, int childrenLeft) {
    if (selected >= childrenLeft) {
        return childrenLeft > 0 ? childrenLeft - 1 : ProductionEditScene::noSelection;
    }
    return selected;
}
