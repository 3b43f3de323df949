#pragma once

#include "editor/ChosenFileDialog.h"

#include <filesystem>

// Chooses a world file to open, or a file to save the world as, starting in `folder` (the
// process's folder when it is empty). The frame asks before replacing a file itself, after it
// has added the extension, so the chooser does not.
class WorldFileDialog : public ChosenFileDialog {
public:
    enum class Purpose { Open, SaveAs };

    static constexpr const char* worldWildcard = "Tessary World Files (*.tsy)|*.tsy";
    // A world folder is opened by its "symbols.txt": a chooser of files does not choose folders.
    static constexpr const char* openWildcard =
        "Tessary World Files (*.tsy)|*.tsy|World Folders (symbols.txt)|symbols.txt";

    WorldFileDialog(wxWindow* parent, Purpose purpose, const std::filesystem::path& folder = {});
};
