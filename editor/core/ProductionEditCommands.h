#pragma once

#include "world/FadeType.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ProductionEditScene;
class ToolProduction;
class ToolSymbol;
class ToolWorldDefinition;

// What the production editor's controls do, without a window: the fade, the children and the
// typed transform of the selected child. Every change goes to the world at once; transform
// changes go through the scene, which fits them into the parent's unit cube.
class ProductionEditCommands {
public:
    // A text the user typed that cannot be used, shown as a message box; nothing was changed.
    struct InputError {
        std::string message;
        std::string caption;
    };

    static constexpr const char* invalidCaption = "Invalid Input";
    static constexpr const char* invalidPositionMessage =
        "Position fields must be a string of decimal digits with at most one period.  Ie: 1, 3., "
        ".5, 03.5";
    static constexpr const char* invalidScaleMessage =
        "Scale field must be a string of decimal digits with at most one period.  Ie: 1, 3., .5, "
        "03.5";
    // A scale of 0 collapses the child to a point whose matrix cannot be inverted.
    static constexpr const char* scaleNotPositiveMessage = "Scale must be greater than 0.";
    static constexpr const char* scaleTooSmallMessage = "Scale must be at least 0.000001.";

    // Names of the history steps the typed changes make.
    static constexpr const char* setPositionStep = "Set Position";
    static constexpr const char* setScaleStep = "Set Scale";
    static constexpr const char* resetRotationStep = "Reset Rotation";

    struct FadeEntry {
        const char* label;
        FadeType value;
    };
    // In the order of their values, as the fade box lists them.
    static constexpr std::array<FadeEntry, 4> fadeEntries{{{"Fade In", FadeIn},
                                                           {"Fade Out", FadeOut},
                                                           {"No Fade", NoFade},
                                                           {"Fade In and Out", FadeInAndOut}}};

    // What the transform fields show: the selected child's translation and scale, or, without
    // a selection, nothing (the fields are disabled and keep their texts).
    struct Fields {
        std::array<std::string, 3> position;
        std::string scale;
    };

    ProductionEditCommands(ToolWorldDefinition& world, ToolProduction& production,
                           ProductionEditScene& scene);

    // The fade box's entry for the production's fade; empty for a value outside the four.
    std::string FadeLabel() const;
    // Stores the fade whose entry reads `label`; any other text changes nothing.
    void SetFade(std::string_view label);

    // One entry per child: its symbol's name.
    std::vector<std::string> ChildNames() const;
    std::string ChildName(int index) const;
    // The children's symbols, in the children's order (a symbol as often as it is a child).
    std::vector<const ToolSymbol*> ChildSymbols() const;
    bool HasSelection() const;
    std::optional<Fields> CurrentFields() const;

    // Appends a child at the default transform; the selection stays as it is.
    void AddChild(ToolSymbol& symbol);
    // Appends a child of the selected child's symbol exactly on top of it.
    void DuplicateSelected();
    void RemoveSelected();

    // The typed values, checked in the order X, Y, Z, then moved to as far as the cube allows,
    // each axis on its own.
    std::optional<InputError> SetPosition(const std::array<std::string, 3>& texts);
    // The typed scale, grown or shrunk to as far as the cube allows.
    std::optional<InputError> SetScale(std::string_view text);
    // Turns the selected child back to no rotation, as far as the cube allows.
    void ResetRotation();

    // After the world removed a child of this production: the child that moved into the
    // removed one's place is selected, or the previous one if the last was removed, or none
    // when no child is left. Returns the selection, for the list to show.
    int FollowChildRemoval();
    // After the world placed a child of this production at `index` (an undone removal puts it
    // back among the others): the selected child stays selected where it moved to. Returns
    // the selection, for the list to show.
    int FollowChildInsertion(int index);
    // The selection after a removal, from the selection before it and the children left.
    static int SelectionAfterRemoval(int selected, int childrenLeft);

private:
    ToolWorldDefinition& world;
    ToolProduction& production;
    ProductionEditScene& scene;
};
