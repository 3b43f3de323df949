#include "editor/ProductionEditDialog.h"

#include "editor/ProductionControlPanel.h"
#include "editor/QuadViewPanel.h"

#include <wx/sizer.h>

ProductionEditDialog::ProductionEditDialog(wxWindow* parent, ToolWorldDefinition& world,
                                           ToolProduction& production, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(width, height),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX, "dialog"),
      scene(world, production) {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    views = new QuadViewPanel(scene, this);
    sizer->Add(views, 1, wxEXPAND | wxALL, border);
    controls = new ProductionControlPanel(this, world, production, scene);
    sizer->Add(controls, 0, wxEXPAND | wxALL, border);
    SetSizer(sizer);
}

ProductionEditDialog::~ProductionEditDialog() {
    // The toolkit destroys the child windows only after the scene, a member, is gone.
    controls->DisconnectWorldListeners();
    delete views;
    controls->DisconnectSceneListener();
}
