#pragma once

#include "editor/ChosenFileDialog.h"

// Chooses a world file to open, or a file to save the world as (without an overwrite prompt).
class WorldFileDialog : public ChosenFileDialog {
public:
    enum class Purpose { Open, SaveAs };

    WorldFileDialog(wxWindow* parent, Purpose purpose);
};
