/*
 * Answers with the path given to Choose, else the toolkit's.
 */
#include "editor/ChosenFileDialog.h"

#include "editor/wx/WxText.h"

std::filesystem::path ChosenFileDialog::ChosenPath() const {
    return chosen ? *chosen : WxText::PathFromWx(GetPath());
}
