/*
 * Sets up the toolkit's file dialog for world files; the purpose picks both the title and the open
 * or save style.
 */
#include "editor/WorldFileDialog.h"

namespace {

constexpr const char* worldWildcard = "Tessary World Files (*.tsy)|*.tsy";

}  // namespace

WorldFileDialog::WorldFileDialog(wxWindow* parent, Purpose purpose)
    : ChosenFileDialog(parent, purpose == Purpose::Open ? "Open" : "Save As", "", "", worldWildcard,
                       purpose == Purpose::Open ? wxFD_OPEN : wxFD_SAVE, wxDefaultPosition,
                       wxDefaultSize, "filedlg") {}
