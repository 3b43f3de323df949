#pragma once

#include "editor/core/EditorText.h"

#include <wx/dialog.h>

class ToolSymbol;
class ToolWorldDefinition;
class wxButton;
class wxListBox;

// Picks the symbol of a new child from the world's symbols, in name order. "Okay" can be
// pressed once a symbol is chosen.
class AddRSSymbolDialog : public wxDialog {
public:
    static constexpr const char* title = EditorText::addChildTitle;
    static constexpr int symbolListId = 400;

    AddRSSymbolDialog(wxWindow* parent, ToolWorldDefinition& world);

    // The selected entry's symbol, or null without a selection.
    ToolSymbol* ChosenSymbol() const;

    wxListBox* SymbolList() const { return symbolList; }
    wxButton* OkayButton() const { return okayButton; }

private:
    void OnSymbolSelected(wxCommandEvent& event);
    void OnSymbolChosen(wxCommandEvent& event);

    ToolWorldDefinition& world;
    wxListBox* symbolList;
    wxButton* okayButton;
};
