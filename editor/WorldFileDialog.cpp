/*
 * Maps the purpose to the base dialog's title, wildcard and style, so opening also offers a
 * folder's symbols.txt while saving offers .tsy files alone, without an overwrite prompt.
 */
#include "editor/WorldFileDialog.h"

#include "editor/core/EditorText.h"
#include "editor/wx/WxText.h"

WorldFileDialog::WorldFileDialog(wxWindow* parent, Purpose purpose,
                                 const std::filesystem::path& folder)
    : ChosenFileDialog(
          parent, purpose == Purpose::Open ? EditorText::openTitle : EditorText::saveAsTitle,
          WxText::PathToWx(folder), "", purpose == Purpose::Open ? openWildcard : worldWildcard,
          purpose == Purpose::Open ? wxFD_OPEN : wxFD_SAVE, wxDefaultPosition, wxDefaultSize,
          "filedlg") {}
