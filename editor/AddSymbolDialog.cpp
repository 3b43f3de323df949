/*
 * Lays out a name field above an "Okay" and a "Cancel" button and converts the name between the
 * toolkit's string and UTF-8. It checks nothing: an empty or already used name comes back as
 * typed, and the caller deals with it.
 */
#include "editor/AddSymbolDialog.h"

#include "editor/core/EditorText.h"
#include "editor/wx/WxControls.h"
#include "editor/wx/WxText.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

const wxSize dialogSize(400, 120);
constexpr int textWidth = 150;
constexpr int border = 5;

}  // namespace

AddSymbolDialog::AddSymbolDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, EditorText::addSymbolTitle, wxDefaultPosition, dialogSize,
               wxDEFAULT_DIALOG_STYLE, "dialog") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    // The label and the field are children of this panel, not of the dialog, because the panel's
    // own sizer places them.
    auto* namePanel = new wxPanel(this);
    auto* nameSizer = new wxBoxSizer(wxHORIZONTAL);
    nameSizer->Add(WxControls::Label(namePanel, "Symbol name:"), 0, wxALL | wxALIGN_CENTER_VERTICAL,
                   0);
    // A height of -1 leaves the height to the toolkit; the width alone is asked for.
    text = WxControls::TextField(namePanel, "", wxSize(textWidth, -1));
    nameSizer->Add(text, 1, wxALL | wxALIGN_CENTER_VERTICAL, border);
    namePanel->SetSizer(nameSizer);
    sizer->Add(namePanel, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, border);

    // The presses still reach the dialog from inside this panel, since command events travel up
    // through the parents, so wxID_OK and wxID_CANCEL end it as usual.
    auto* buttonPanel = new wxPanel(this);
    auto* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    wxButton* okay = WxControls::Button(buttonPanel, wxID_OK, "Okay");
    // Return in the name field presses it.
    okay->SetDefault();
    buttonSizer->Add(okay, 0, wxALL | wxALIGN_CENTER_VERTICAL, border);
    buttonSizer->Add(WxControls::Button(buttonPanel, wxID_CANCEL, "Cancel"), 0,
                     wxALL | wxALIGN_CENTER_VERTICAL, border);
    buttonPanel->SetSizer(buttonSizer);
    sizer->Add(buttonPanel, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, border);

    SetSizer(sizer);
    WxControls::FitControlsAndTitle(this);
    text->SetFocus();
}

std::string AddSymbolDialog::GetSymbolName() const {
    return WxText::FromWx(text->GetValue());
}

void AddSymbolDialog::SetSymbolName(const std::string& name) {
    text->SetValue(WxText::ToWx(name));
}
