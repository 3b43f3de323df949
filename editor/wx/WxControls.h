#pragma once

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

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

// A list of which one entry at a time can be selected.
inline wxListBox* SingleList(wxWindow* parent, int id, const wxSize& size = wxDefaultSize,
                             long extraStyle = 0) {
    return new wxListBox(parent, id, wxDefaultPosition, size, 0, nullptr, wxLB_SINGLE | extraStyle);
}

}  // namespace WxControls
