#include "editor/WorldFileDialog.h"

#include "editor/wx/WxText.h"

namespace {

constexpr const char* worldWildcard = "Tessary World Files (*.tsy)|*.tsy";

}  // namespace

WorldFileDialog::WorldFileDialog(wxWindow* parent, Purpose purpose,
                                 const std::filesystem::path& folder)
    : ChosenFileDialog(parent, purpose == Purpose::Open ? "Open" : "Save As",
                       WxText::PathToWx(folder), "", worldWildcard,
                       purpose == Purpose::Open ? wxFD_OPEN : wxFD_SAVE, wxDefaultPosition,
                       wxDefaultSize, "filedlg") {}
