/*
 * Shows the world's symbol names in a list and turns the picked entry back into a symbol. The list
 * carries text alone, so ChosenSymbol asks the world for the name again, and the world must
 * outlive the dialog. "Okay" starts disabled; a selection enables it, and a double-click selects
 * and presses it in one go.
 */
#include "editor/AddRSSymbolDialog.h"

#include "editor/wx/WxControls.h"
#include "editor/wx/WxText.h"
#include "world/ToolWorldDefinition.h"

#include <wx/sizer.h>

namespace {

const wxSize dialogSize(200, 400);
constexpr int border = 5;

}  // namespace

AddRSSymbolDialog::AddRSSymbolDialog(wxWindow* parent, ToolWorldDefinition& world)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, dialogSize, wxDEFAULT_DIALOG_STYLE,
               "dialog"),
      world(world) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(WxControls::Label(this, "Symbols:"), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, border);
    symbolList = WxControls::SingleList(this, symbolListId);
    for (const ToolSymbol* symbol : world.SymbolsByName()) {
        symbolList->Append(WxText::ToWx(world.SymbolName(symbol)));
    }
    sizer->Add(symbolList, 1, wxEXPAND | wxALL, border);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    okayButton = WxControls::Button(this, wxID_OK, "Okay");
    okayButton->SetDefault();
    // The button stays off until OnSymbolSelected runs, so the dialog is not confirmed while
    // ChosenSymbol would return null.
    okayButton->Disable();
    buttons->Add(okayButton, 1, wxEXPAND | wxALL, border);
    auto* cancelButton = WxControls::Button(this, wxID_CANCEL, "Cancel");
    buttons->Add(cancelButton, 1, wxEXPAND | wxALL, border);
    sizer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, border);
    SetSizer(sizer);
    WxControls::FitControlsAndTitle(this);
    // A list that takes the focus selects its first entry by itself, which would choose a
    // symbol the user never picked.
    cancelButton->SetFocus();
    Bind(wxEVT_LISTBOX, &AddRSSymbolDialog::OnSymbolSelected, this, symbolListId);
    // Return on a chosen entry, or a double-click, presses "Okay".
    Bind(wxEVT_LISTBOX_DCLICK, &AddRSSymbolDialog::OnSymbolChosen, this, symbolListId);
}

ToolSymbol* AddRSSymbolDialog::ChosenSymbol() const {
    const int selection = symbolList->GetSelection();
    if (selection == wxNOT_FOUND) {
        return nullptr;
    }
    return world.FindSymbol(WxText::FromWx(symbolList->GetString(selection)));
}

void AddRSSymbolDialog::OnSymbolSelected(wxCommandEvent&) {
    okayButton->Enable();
}

void AddRSSymbolDialog::OnSymbolChosen(wxCommandEvent&) {
    // Without a selected entry, pressing "Okay" would end the dialog with no symbol.
    if (symbolList->GetSelection() == wxNOT_FOUND) {
        return;
    }
    okayButton->Enable();
    // A made-up press of the button: as a command event it travels from the button up to the
    // dialog, whose standard handling of wxID_OK ends it.
    wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
    press.SetEventObject(okayButton);
    okayButton->ProcessWindowEvent(press);
}
