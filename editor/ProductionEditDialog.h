#pragma once

#include "editor/core/ProductionEditScene.h"

#include <wx/dialog.h>

class ProductionControlPanel;
class QuadViewPanel;
class ToolProduction;
class ToolWorldDefinition;

// Edits one production of a world in four 3-D views; every change goes to the world at once.
// Opened modally, from anywhere that has the world and the production.
class ProductionEditDialog : public wxDialog {
public:
    static constexpr const char* defaultTitle = "Production Editor";
    static constexpr int width = 800;
    static constexpr int height = 600;
    // Around the views and the controls, in pixels.
    static constexpr int border = 5;

    // The production must belong to the world; both must outlive the dialog.
    ProductionEditDialog(wxWindow* parent, ToolWorldDefinition& world, ToolProduction& production,
                         const wxString& title = defaultTitle);
    // Disconnects the controls from the world, ends the views' render threads, then lets go of
    // the scene whose frames they draw and whose notices the controls follow.
    ~ProductionEditDialog() override;

    ProductionEditScene& Scene() { return scene; }
    QuadViewPanel& Views() { return *views; }
    // The column beside the views that holds the dialog's controls.
    ProductionControlPanel& Controls() { return *controls; }

private:
    ProductionEditScene scene;
    QuadViewPanel* views = nullptr;
    ProductionControlPanel* controls = nullptr;
};
