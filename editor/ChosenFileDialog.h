#pragma once

#include <wx/filedlg.h>

#include <filesystem>
#include <optional>

// A file dialog whose answer is one path, used as the dialog gives it: on this system a
// backslash is part of a file name, not a separator.
class ChosenFileDialog : public wxFileDialog {
public:
    using wxFileDialog::wxFileDialog;

    std::filesystem::path ChosenPath() const;
    // Makes `path` the choice, as a user's does. The toolkit's chooser reports a path set in
    // code only once it is on screen, so a dialog answered without being shown (as in tests)
    // is given its answer here.
    void Choose(const std::filesystem::path& path) { chosen = path; }

private:
    std::optional<std::filesystem::path> chosen;
};
