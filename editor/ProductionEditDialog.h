#pragma once

#include "editor/core/ProductionEditScene.h"

#include <wx/dialog.h>

class QuadViewPanel;
class ToolProduction;
class ToolWorldDefinition;
class wxPanel;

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
    // Ends the views' render threads before the scene whose frames they draw goes.
    ~ProductionEditDialog() override;

    ProductionEditScene& Scene() { return scene; }
    QuadViewPanel& Views() { return *views; }
    // The column beside the views that holds the dialog's controls.
    wxPanel& Controls() { return *controls; }

private:
    ProductionEditScene scene;
    QuadViewPanel* views = nullptr;
    wxPanel* controls = nullptr;
};
