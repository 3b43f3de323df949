/*
 * Shows errors modally, converting through WxText so that invalid UTF-8 cannot blank the message.
 */
#include "editor/wx/ErrorWall.h"

#include "editor/wx/WxText.h"

#include <wx/msgdlg.h>

namespace ErrorWall {

void ShowError(wxWindow* parent, const std::string& message, const char* boxCaption) {
    wxMessageBox(WxText::ToWx(message), boxCaption, wxOK | wxICON_ERROR, parent);
}

}  // namespace ErrorWall
