#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

// The plain controls every window of the editor builds, with the toolkit's default look.
namespace WxControls {

inline wxStaticText* Label(wxWindow* parent, const wxString& text) {
    return new wxStaticText(parent, wxID_ANY, text);
}

inline wxButton* Button(wxWindow* parent, int id, const wxString& label) {
    return new wxButton(parent, id, label);
}

// A one-line text field, named "text" like every field of the editor so that all of them are
// found by one name.
inline wxTextCtrl* TextField(wxWindow* parent, const wxString& initial = "",
                             const wxSize& size = wxDefaultSize, long style = 0) {
    return new wxTextCtrl(parent, wxID_ANY, initial, wxDefaultPosition, size, style,
                          wxDefaultValidator, "text");
}

// Room a window manager's title bar takes besides the title: its buttons and margins.
inline constexpr int titleBarAllowance = 150;

// Makes a dialog at least as large as its controls need and wide enough for its whole title,
// which a window manager would otherwise cut short ("Enter … shold:").
inline void FitControlsAndTitle(wxDialog* dialog) {
    const wxSize controls = dialog->GetSizer()->GetMinSize();
    const int titleWidth = dialog->GetTextExtent(dialog->GetTitle()).x + titleBarAllowance;
    const wxSize least(std::max(controls.x, titleWidth), controls.y);
    dialog->SetMinClientSize(least);
    const wxSize client = dialog->GetClientSize();
    dialog->SetClientSize(std::max(client.x, least.x), std::max(client.y, least.y));
}

// A list of which one entry at a time can be selected.
inline wxListBox* SingleList(wxWindow* parent, int id, const wxSize& size = wxDefaultSize,
                             long extraStyle = 0) {
    return new wxListBox(parent, id, wxDefaultPosition, size, 0, nullptr, wxLB_SINGLE | extraStyle);
}

}  // namespace WxControls
