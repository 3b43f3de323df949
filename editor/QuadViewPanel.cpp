/*
 * Lays out four EditPanels of one shared scene in a grid on an inner panel, each set up from its
 * own entry in quadViewHomes, and deletes them itself on destruction.
 */
#include "editor/QuadViewPanel.h"

#include "editor/EditPanel.h"
#include "editor/core/QuadViewHomes.h"

#include <wx/sizer.h>

QuadViewPanel::QuadViewPanel(ProductionEditScene& scene, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE,
              "panel") {
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    auto* inner = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* grid = new wxGridSizer(2, 2, gap, gap);
    for (int i = 0; i < views; ++i) {
        panels[i] = new EditPanel(scene, inner, quadViewHomes[i]);
        // Red shows where a view has not drawn yet.
        panels[i]->SetBackgroundColour(wxColour(255, 0, 0));
        grid->Add(panels[i], 1, wxEXPAND, 0);
    }
    inner->SetSizer(grid);
    outer->Add(inner, 1, wxEXPAND | wxALL, gap);
    SetSizer(outer);
}

QuadViewPanel::~QuadViewPanel() {
    for (int i = views - 1; i >= 0; --i) {
        // A deleted window removes itself from its parent's list of children, so the toolkit does
        // not delete it again with the inner panel.
        delete panels[i];
    }
}
