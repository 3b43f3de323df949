#pragma once

#include <wx/panel.h>

#include <array>

class EditPanel;
class ProductionEditScene;

// The production editor's four views of one scene in a 2 by 2 grid: a perspective view that
// orbits, top left, and three orthographic views.
class QuadViewPanel : public wxPanel {
public:
    static constexpr int views = 4;
    // Between the views and around the grid, in pixels.
    static constexpr int gap = 3;

    QuadViewPanel(ProductionEditScene& scene, wxWindow* parent);
    // Ends the views' render threads, last view first.
    ~QuadViewPanel() override;

    EditPanel& View(int index) { return *panels[index]; }

private:
    std::array<EditPanel*, views> panels{};
};
