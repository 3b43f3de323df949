#pragma once

#include "editor/core/EditorText.h"
#include "editor/core/ProductionEditScene.h"
#include "world/ToolWorldDefinition.h"

#include <wx/dialog.h>

class ProductionControlPanel;
class QuadViewPanel;
class EditHistory;
class ToolProduction;

// Edits one production of a world in four 3-D views; every change goes to the world at once,
// as a step of the world's history, which Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y) undo and redo
// here as in the main window. Opened modally, from anywhere that has the history and the
// production; it closes itself when undoing or redoing takes the production out of the world.
class ProductionEditDialog : public wxDialog {
public:
    static constexpr const char* defaultTitle = EditorText::productionEditorTitle;
    static constexpr int width = 800;
    static constexpr int height = 600;
    // Around the views and the controls, in pixels.
    static constexpr int border = 5;
    // Each of the four views keeps at least this many pixels a side.
    static constexpr int minimumViewSide = 120;

    // The production must belong to the history's world; the history must outlive the dialog.
    ProductionEditDialog(wxWindow* parent, EditHistory& history, ToolProduction& production,
                         const wxString& title = defaultTitle);
    // Disconnects the controls from the world, ends the views' render threads, then lets go of
    // the scene whose frames they draw and whose notices the controls follow.
    ~ProductionEditDialog() override;

    ProductionEditScene& Scene() { return scene; }
    QuadViewPanel& Views() { return *views; }
    // The column beside the views that holds the dialog's controls.
    ProductionControlPanel& Controls() { return *controls; }

private:
    void BindUndoKeys();
    void OnProductionRemoved(const ToolProduction* removed);

    ProductionEditScene scene;
    ToolWorldDefinition::ProductionNotice productionRemoved;
    QuadViewPanel* views = nullptr;
    ProductionControlPanel* controls = nullptr;
};
