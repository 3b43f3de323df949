#include "editor/WorldFileDialog.h"

#include "editor/wx/WxText.h"

namespace {

constexpr const char* worldWildcard = "Tessary World Files (*.tsy)|*.tsy";

}  // namespace

WorldFileDialog::WorldFileDialog(wxWindow* parent, Purpose purpose)
    : wxFileDialog(parent, purpose == Purpose::Open ? "Open" : "Save As", "", "", worldWildcard,
                   purpose == Purpose::Open ? wxFD_OPEN : wxFD_SAVE, wxDefaultPosition,
                   wxDefaultSize, "filedlg") {}

std::filesystem::path WorldFileDialog::ChosenPath() const {
    return chosen ? *chosen : WxText::PathFromWx(GetPath());
}
