#include "editor/PreviewWindow.h"

#include "editor/PreviewPanel.h"
#include "editor/wx/ErrorWall.h"
#include "world/ToolWorldDefinition.h"

#include <wx/sizer.h>

#include <iostream>

namespace {

const wxSize dialogSize(800, 600);
constexpr const char* coreErrorCaption = "Error in preview";

}  // namespace

PreviewWindow::PreviewWindow(wxWindow* parent, ToolWorldDefinition* world)
    : wxDialog(parent, wxID_ANY, "Preview", wxDefaultPosition, dialogSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX, "dialog"),
      panel(new PreviewPanel(this)),
      world(world),
      coreErrors([this](const std::string& line) {
          // Written on the core's frame thread; shown on the GUI thread. The dialog joins the
          // frame thread before it goes, and its pending calls go with it.
          std::cerr << line << std::endl;
          CallAfter([this, line] { ShowCoreError(line); });
      }) {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(panel, 1, wxEXPAND, 0);
    SetSizer(sizer);
    panel->SetFocus();
    explorer.Construct(&world->World(), &panel->Graphics(), &panel->Keyboard(),
                       &panel->GatedMouse(), Vantorel::Clock::Steady(), std::cout, coreErrors);
}

PreviewWindow::~PreviewWindow() {
    explorer.Destroy();
}

void PreviewWindow::ShowCoreError(const std::string& line) {
    ErrorWall::ShowError(this, line, coreErrorCaption);
}
