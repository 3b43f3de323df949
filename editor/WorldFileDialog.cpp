#include "editor/WorldFileDialog.h"

#include "editor/wx/WxText.h"

namespace {

constexpr const char* worldWildcard = "Tessary World Files (*.tsy)|*.tsy";
// A world folder is opened by its "symbols.txt": a chooser of files does not choose folders.
constexpr const char* openWildcard =
    "Tessary World Files (*.tsy)|*.tsy|World Folders (symbols.txt)|symbols.txt";

}  // namespace

WorldFileDialog::WorldFileDialog(wxWindow* parent, Purpose purpose,
                                 const std::filesystem::path& folder)
    : ChosenFileDialog(parent, purpose == Purpose::Open ? "Open" : "Save As",
                       WxText::PathToWx(folder), "",
                       purpose == Purpose::Open ? openWildcard : worldWildcard,
                       purpose == Purpose::Open ? wxFD_OPEN : wxFD_SAVE, wxDefaultPosition,
                       wxDefaultSize, "filedlg") {}
