#pragma once

#include "foundation/Connection.h"
#include "world/FadeType.h"
#include "world/Transform.h"

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class ToolProduction;
class ToolSymbol;
class ToolWorldDefinition;

// The editor's way of changing a world: each editing operation is made on the world and kept
// as one step that can be undone and redone, so that undoing brings back exactly the world
// the step started from (the bytes it would write included). Steps name what they did ("Set
// Threshold") for the Edit menu. The history also knows whether the world differs from the
// last save or open.
//
// Steps find symbols and productions by their place in the world's lists, not by address: an
// undone removal brings back a new object in the old place. Undo and redo run in strict order,
// so those places are always the ones the step saw.
//
// GUI thread only, like the world.
class EditHistory {
public:
    using Notice = EventDetails::Connection<void()>;

    // Enough for an afternoon's work; the oldest steps go first.
    static constexpr std::size_t defaultLimit = 1000;

    // The names of the steps of the operations below, as the Edit menu shows them.
    static constexpr const char* addSymbolStep = "Add Symbol";
    static constexpr const char* removeSymbolStep = "Remove Symbol";
    static constexpr const char* setModelStep = "Set Model";
    static constexpr const char* clearModelStep = "Clear Model";
    static constexpr const char* setThresholdStep = "Set Threshold";
    static constexpr const char* addProductionStep = "Add Production";
    static constexpr const char* removeProductionStep = "Remove Production";
    static constexpr const char* setFadeStep = "Set Fade";
    static constexpr const char* addChildStep = "Add Child";
    static constexpr const char* duplicateChildStep = "Duplicate Child";
    static constexpr const char* removeChildStep = "Remove Child";

    explicit EditHistory(ToolWorldDefinition& world, std::size_t limit = defaultLimit);
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    ToolWorldDefinition& World() const { return world; }

    ToolSymbol* AddSymbol(const std::string& name);
    void RemoveSymbol(ToolSymbol* symbol);
    void SetModel(ToolSymbol* symbol, const std::filesystem::path& model);
    void ClearModel(ToolSymbol* symbol);
    void SetThreshold(ToolSymbol* symbol, float threshold);
    ToolProduction* CreateProduction(ToolSymbol* lhs, FadeType fade);
    void RemoveProduction(ToolProduction* production);
    void SetFade(ToolProduction* production, FadeType fade);
    int AddChild(ToolProduction* production, ToolSymbol* child);
    // Appends a copy of the child at `index`, exactly on top of it; returns the copy's index.
    int DuplicateChild(ToolProduction* production, int index);
    void RemoveChild(ToolProduction* production, int index);
    // `stepName` says what the change was ("Move Child", "Reset Rotation"). Inside a gesture,
    // further changes of the same child join the step.
    void SetChildTransform(ToolProduction* production, int index, const Transform& transform,
                           const std::string& stepName);

    // From the press of a mouse button to its release: the child's transform changes in
    // between are one step.
    void BeginGesture();
    void EndGesture();

    bool CanUndo() const { return done > 0; }
    bool CanRedo() const { return done < steps.size(); }
    // The name of the step Undo or Redo would take; empty when there is none.
    std::string UndoName() const;
    std::string RedoName() const;
    void Undo();
    void Redo();
    std::size_t Size() const { return steps.size(); }

    // Whether the world differs from the point marked as saved: undoing or redoing back to it
    // makes the world unmodified again.
    bool IsModified() const { return savedAt != done; }
    void MarkSaved();
    // For a world whose unsaved state came from elsewhere (a recovered copy): no point of the
    // history is the saved one.
    void MarkModified();

    // Fired after every change of the history: a new step, an undo, a redo, a save mark.
    Notice::List& Changed() { return changed; }

private:
    struct Step {
        std::string name;
        std::function<void()> undo;
        std::function<void()> redo;
        // The child a transform step changed, to join further changes of it in one gesture.
        std::size_t production = 0;
        int child = -1;
        // The gesture the step was made in, 0 outside any.
        unsigned gesture = 0;
    };

    int AppendChild(ToolProduction* production, ToolSymbol* child, const Transform& transform,
                    const std::string& stepName);
    // Makes the step's change, then keeps it, dropping what could be redone.
    void Record(Step step);
    void Fire();
    std::size_t SymbolIndex(const ToolSymbol* symbol) const;
    std::size_t ProductionIndex(const ToolProduction* production) const;
    ToolSymbol* SymbolAt(std::size_t index) const;
    ToolProduction* ProductionAt(std::size_t index) const;

    ToolWorldDefinition& world;
    std::size_t limit;
    std::deque<Step> steps;
    // Steps [0, done) are in the world; the rest can be redone.
    std::size_t done = 0;
    // The value of `done` at the last save or open; none once that point is gone from the
    // history (dropped at the bound, or replaced by a new step after undoing).
    std::optional<std::size_t> savedAt = 0;
    // Counts gestures, so that a step joins only the gesture it was made in.
    unsigned gesture = 0;
    bool gestureOpen = false;
    Notice::List changed;
};
