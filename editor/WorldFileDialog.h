#pragma once

#include <wx/filedlg.h>

#include <filesystem>
#include <optional>

// Chooses a world file to open, or a file to save the world as (without an overwrite prompt).
class WorldFileDialog : public wxFileDialog {
public:
    enum class Purpose { Open, SaveAs };

    WorldFileDialog(wxWindow* parent, Purpose purpose);

    // The file chosen, used as the dialog gives it: on this system a backslash is part of a
    // file name, not a separator.
    std::filesystem::path ChosenPath() const;
    // Makes `path` the choice, as a user's does. The toolkit's chooser reports a path set in
    // code only once it is on screen, so a dialog answered without being shown (as in tests)
    // is given its answer here.
    void Choose(const std::filesystem::path& path) { chosen = path; }

private:
    std::optional<std::filesystem::path> chosen;
};
