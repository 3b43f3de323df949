#include "editor/ProductionEditDialog.h"

#include "editor/ProductionControlPanel.h"
#include "editor/QuadViewPanel.h"
#include "editor/core/EditHistory.h"
#include "editor/wx/ErrorWall.h"

#include <wx/accel.h>
#include <wx/sizer.h>

ProductionEditDialog::ProductionEditDialog(wxWindow* parent, EditHistory& history,
                                           ToolProduction& production, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(width, height),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX, "dialog"),
      scene(history, production),
      productionRemoved(history.World().ProductionRemoved(),
                        [this](const ToolProduction* removed) { OnProductionRemoved(removed); }) {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    views = new QuadViewPanel(scene, this);
    views->SetMinSize(wxSize(2 * minimumViewSide, 2 * minimumViewSide));
    sizer->Add(views, 1, wxEXPAND | wxALL, border);
    controls = new ProductionControlPanel(this, history.World(), production, scene);
    sizer->Add(controls, 0, wxEXPAND | wxALL, border);
    SetSizer(sizer);
    // No smaller than the views and the column of controls need.
    SetMinClientSize(sizer->GetMinSize());
    BindUndoKeys();
    // The dialog has no Cancel button for the toolkit to press on Escape; its changes are
    // made as they happen, so Escape simply closes it.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
            Close();
            return;
        }
        event.Skip();
    });
}

void ProductionEditDialog::BindUndoKeys() {
    wxAcceleratorEntry keys[] = {{wxACCEL_CTRL, 'Z', wxID_UNDO},
                                 {wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', wxID_REDO},
                                 {wxACCEL_CTRL, 'Y', wxID_REDO}};
    SetAcceleratorTable(wxAcceleratorTable(std::size(keys), keys));
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) { ErrorWall::Run(this, [&] { scene.History().Undo(); }); },
        wxID_UNDO);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) { ErrorWall::Run(this, [&] { scene.History().Redo(); }); },
        wxID_REDO);
}

// The views and controls must not touch the production once it is gone; they stay until the
// modal loop ends, but nothing reaches them from the world after this.
void ProductionEditDialog::OnProductionRemoved(const ToolProduction* removed) {
    if (removed != &scene.Production()) {
        return;
    }
    controls->DisconnectWorldListeners();
    EndModal(wxID_CANCEL);
}

ProductionEditDialog::~ProductionEditDialog() {
    // The toolkit destroys the child windows only after the scene, a member, is gone.
    controls->DisconnectWorldListeners();
    delete views;
    controls->DisconnectSceneListener();
}
