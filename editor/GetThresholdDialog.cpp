/*
 * Asks for a threshold and refuses to end with wxID_OK until the text is a number above 0. OnOk
 * stands before the dialog's own handling of the button and passes the event on when the value is
 * good. Value parses the field anew at each call, so the caller reads it after the dialog has
 * ended but before it is destroyed.
 */
#include "editor/GetThresholdDialog.h"

#include "editor/core/NumberText.h"
#include "editor/wx/ErrorWall.h"
#include "editor/wx/WxControls.h"
#include "editor/wx/WxText.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

const wxSize dialogSize(200, 120);
constexpr int border = 5;

}  // namespace

GetThresholdDialog::GetThresholdDialog(wxWindow* parent, const wxString& initialText)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, dialogSize, wxDEFAULT_DIALOG_STYLE,
               "dialog") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* textRow = new wxBoxSizer(wxHORIZONTAL);
    textRow->Add(WxControls::Label(this, "Threshold:"), 0, wxALL | wxALIGN_CENTER_VERTICAL, border);
    text = WxControls::TextField(this, initialText);
    textRow->Add(text, 1, wxALL | wxALIGN_CENTER_VERTICAL, border);
    sizer->Add(textRow, 1, wxEXPAND | wxALL, border);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 1, wxEXPAND | wxALL, border);
    sizer->Add(buttonRow, 1, wxEXPAND | wxALL, border);
    SetSizer(sizer);
    WxControls::FitControlsAndTitle(this);
    // The user opens the dialog to type: the text takes the keys from the start.
    text->SetFocus();
    // Handlers bound at run time are tried before the dialog class's own, which is what lets OnOk
    // hold the press back.
    Bind(wxEVT_BUTTON, &GetThresholdDialog::OnOk, this, wxID_OK);
}

std::optional<float> GetThresholdDialog::Value() const {
    return NumberText::Parse(WxText::FromWx(text->GetValue()));
}

void GetThresholdDialog::OnOk(wxCommandEvent& event) {
    ErrorWall::Run(this, [&] {
        const std::string typed = WxText::FromWx(text->GetValue());
        const std::optional<float> value = Value();
        // Without the Skip below, the event stops here and the dialog stays open with the text as
        // typed.
        if (value && *value > 0.0f) {
            // The dialog's own handling ends it with wxID_OK.
            event.Skip();
            return;
        }
        // The cases are tried in order: a parsed value that gets here, such as 0, is not positive;
        // a text of decimal form without a value is too large for a float; the rest, such as
        // "abc", is no number.
        const char* message = value                          ? notPositiveMessage
                              : NumberText::IsDecimal(typed) ? NumberText::tooLargeMessage
                                                             : invalidMessage;
        ErrorWall::ShowError(nullptr, message, invalidCaption);
    });
}
