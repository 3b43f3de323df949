#pragma once

#include "editor/core/LineForwardingStream.h"
#include "exploration/Vantorel.h"
#include "foundation/PotentialObject.h"

#include <wx/dialog.h>

#include <string>

class ToolWorldDefinition;
class wxStaticText;

// Flies through the world being edited with the explorer core, in-process: a modal dialog
// holding one OpenGL canvas. The mouse reaches the core only while the left button is held on
// the canvas, so the pointer stays free for the rest of the desktop.
class PreviewWindow : public wxDialog {
public:
    class PreviewPanel;

    // The world must hold at least one symbol; it must not change while the dialog is open,
    // which its being modal ensures.
    PreviewWindow(wxWindow* parent, ToolWorldDefinition* world);
    // Stops the core, joining its frame thread, before the canvas and its adapters go.
    ~PreviewWindow() override;

    PreviewPanel* Panel() const { return panel; }
    // The symbols drawn without their models, and why; null when every model is drawn.
    wxStaticText* MissingModelsText() const { return missingModels; }

private:
    void ShowCoreError(const std::string& line);

    PreviewPanel* panel;
    wxStaticText* missingModels = nullptr;
    ToolWorldDefinition* world;
    // The core's "Error: " lines: the editor has no console the user sees.
    LineForwardingStream coreErrors;
    PotentialObject<Vantorel> explorer;
};
