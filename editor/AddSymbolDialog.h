#pragma once

#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

// Asks for the name of a new symbol. The standard OK and Cancel buttons end it.
class AddSymbolDialog : public wxDialog {
public:
    explicit AddSymbolDialog(wxWindow* parent);

    // The name as typed, UTF-8, untrimmed.
    std::string GetSymbolName() const;
    void SetSymbolName(const std::string& name);

private:
    wxTextCtrl* text;
};
