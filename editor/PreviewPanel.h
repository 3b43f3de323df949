#pragma once

#include "editor/PreviewWindow.h"
#include "editor/core/PauseableMouseInput.h"
#include "editor/wx/wxWidgetGraphicsContext.h"
#include "editor/wx/wxWidgetKeyboardInput.h"
#include "editor/wx/wxWidgetMouseInput.h"
#include "foundation/PotentialObject.h"

#include <wx/glcanvas.h>

#include <memory>

// The preview's canvas and the three services the explorer core reads from it: a graphics
// context, the keyboard, and the mouse behind a gate that is open only while the left button
// is held on the canvas.
class PreviewWindow::PreviewPanel : public wxGLCanvas {
public:
    explicit PreviewPanel(wxWindow* owner);
    // Removes the adapters from the canvas in the reverse order of their making.
    ~PreviewPanel() override;

    wxWidgetGraphicsContext& Graphics() { return *graphics; }
    KeyboardInput& Keyboard() { return *keyboard; }
    MouseInput& GatedMouse() { return *gatedMouse; }

private:
    class GateHandler;

    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    wxWindow* owner;
    PotentialObject<wxWidgetGraphicsContext> graphics;
    PotentialObject<wxWidgetKeyboardInput> keyboard;
    PotentialObject<wxWidgetMouseInput> mouse;
    PotentialObject<PauseableMouseInput> gatedMouse;
    std::unique_ptr<GateHandler> gate;
};
