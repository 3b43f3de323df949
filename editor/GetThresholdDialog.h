#pragma once

#include "editor/core/EditorText.h"

#include <wx/dialog.h>

#include <optional>

class wxTextCtrl;

// The small modal dialog through which a symbol's threshold is typed. Its OK button lets the
// dialog end only with a text that passes the editor's number check; otherwise it says what it
// expects and stays open.
class GetThresholdDialog : public wxDialog {
public:
    static constexpr const char* title = EditorText::thresholdTitle;
    static constexpr const char* invalidMessage =
        "Input must be a string of decimal digits with at most one period.  Ie: 1, 3., .5, 03.5";
    static constexpr const char* invalidCaption = "Invalid Input";
    // A threshold of 0 is never reached: every symbol is replaced by its children without end.
    static constexpr const char* notPositiveMessage = "Threshold must be greater than 0.";

    GetThresholdDialog(wxWindow* parent, const wxString& initialText);

    wxTextCtrl* TextControl() const { return text; }
    // The typed value, greater than 0 whenever the dialog ended with wxID_OK.
    std::optional<float> Value() const;

private:
    void OnOk(wxCommandEvent& event);

    wxTextCtrl* text;
};
