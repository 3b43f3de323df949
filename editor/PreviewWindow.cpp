/*
 * Runs the explorer core inside a dialog on the world being edited. The constructor lays out the
 * canvas, adds a red line when models are missing, and starts the core last, on the canvas's
 * graphics, keyboard and gated mouse. Error lines come back through `coreErrors` and are handed
 * over to ShowCoreError, which shows them in a box over the dialog.
 */
#include "editor/PreviewWindow.h"

#include "editor/PreviewPanel.h"
#include "editor/core/EditorText.h"
#include "editor/core/SymbolLabels.h"
#include "editor/wx/ErrorWall.h"
#include "editor/wx/WxText.h"
#include "world/ToolWorldDefinition.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <iostream>

namespace {

const wxSize dialogSize(800, 600);
constexpr const char* coreErrorCaption = "Error in preview";
constexpr int textBorder = 5;

}  // namespace

PreviewWindow::PreviewWindow(wxWindow* parent, ToolWorldDefinition* world)
    : wxDialog(parent, wxID_ANY, EditorText::previewTitle, wxDefaultPosition, dialogSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX, "dialog"),
      panel(new PreviewPanel(this)),
      world(world),
      coreErrors([this](const std::string& line) {
          // Written on the core's frame thread; shown on the GUI thread. The dialog joins the
          // frame thread before it goes, and its pending calls go with it.
          std::cerr << line << std::endl;
          // `line` is captured by value, since the reference may no longer hold when the GUI
          // thread gets to the call.
          CallAfter([this, line] { ShowCoreError(line); });
      }) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND, 0);
    // A white or empty picture is explained where the person looks.
    std::vector<const ToolSymbol*> symbols;
    for (const auto& symbol : world->Symbols()) {
        symbols.push_back(symbol.get());
    }
    const std::string missing = SymbolLabels::MissingModelsLine(symbols);
    // With nothing missing, no control is made and `missingModels` stays null.
    if (!missing.empty()) {
        missingModels = new wxStaticText(this, wxID_ANY, WxText::ToWx(missing), wxDefaultPosition,
                                         wxDefaultSize, wxST_ELLIPSIZE_END, "staticText");
        missingModels->SetForegroundColour(*wxRED);
        missingModels->SetToolTip(WxText::ToWx(missing));
        sizer->Add(missingModels, 0, wxEXPAND | wxALL, textBorder);
    }
    SetSizer(sizer);
    panel->SetFocus();
    explorer.Construct(&world->World(), &panel->Graphics(), &panel->Keyboard(),
                       &panel->GatedMouse(), Vantorel::Clock::Steady(), std::cout, coreErrors);
}

PreviewWindow::~PreviewWindow() {
    // The canvas is a child window, which the base class deletes after this body, so the services
    // lent to the core are still there while it stops.
    explorer.Destroy();
}

void PreviewWindow::ShowCoreError(const std::string& line) {
    ErrorWall::ShowError(this, line, coreErrorCaption);
}
