#include "editor/PreviewPanel.h"

#include "editor/wx/ErrorWall.h"

#include <wx/dcclient.h>

// The canvas's own handling of the left button, pushed onto the canvas's handler stack after
// the adapters so that it sees each event before them: the gate opens before a press reaches
// the mouse adapter and closes before a release does, so only motion between the two (and
// the press itself) passes.
class PreviewWindow::PreviewPanel::GateHandler : public wxEvtHandler {
public:
    GateHandler(wxWindow& canvas, PauseableMouseInput& gated) : canvas(canvas), gated(gated) {
        Bind(wxEVT_LEFT_DOWN, &GateHandler::OnLeftDown, this);
        Bind(wxEVT_LEFT_UP, &GateHandler::OnLeftUp, this);
        Bind(wxEVT_MOUSE_CAPTURE_LOST, &GateHandler::OnCaptureLost, this);
    }

private:
    void OnLeftDown(wxMouseEvent& event) {
        ErrorWall::Run(&canvas, [&] {
            // Capturing keeps the release coming here even when the pointer leaves the canvas.
            if (!canvas.HasCapture()) {
                canvas.CaptureMouse();
            }
            canvas.SetFocus();
            gated.SetPaused(false);
        });
        event.Skip();
    }

    void OnLeftUp(wxMouseEvent& event) {
        ErrorWall::Run(&canvas, [&] {
            if (canvas.HasCapture()) {
                canvas.ReleaseMouse();
            }
            gated.SetPaused(true);
        });
        event.Skip();
    }

    void OnCaptureLost(wxMouseCaptureLostEvent&) { gated.SetPaused(true); }

    wxWindow& canvas;
    PauseableMouseInput& gated;
};

PreviewWindow::PreviewPanel::PreviewPanel(wxWindow* owner)
    : wxGLCanvas(owner, wxWidgetGraphicsContext::CanvasAttributes(), wxID_ANY, wxDefaultPosition,
                 wxDefaultSize, wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS,
                 "GLCanvas"),
      owner(owner) {
    graphics.Construct(this, wxWidgetGraphicsContext::paced);
    keyboard.Construct(this);
    mouse.Construct(this);
    gatedMouse.Construct(&*mouse);
    gate = std::make_unique<GateHandler>(*this, *gatedMouse);
    PushEventHandler(gate.get());
    gatedMouse->SetPaused(true);

    Bind(wxEVT_SIZE, &PreviewPanel::OnSize, this);
    Bind(wxEVT_PAINT, &PreviewPanel::OnPaint, this);
    Bind(wxEVT_KEY_DOWN, &PreviewPanel::OnKeyDown, this);
}

PreviewWindow::PreviewPanel::~PreviewPanel() {
    if (HasCapture()) {
        ReleaseMouse();
    }
    RemoveEventHandler(gate.get());
    gate.reset();
    gatedMouse.Destroy();
    mouse.Destroy();
    keyboard.Destroy();
    graphics.Destroy();
}

void PreviewWindow::PreviewPanel::OnSize(wxSizeEvent& event) {
    ErrorWall::Run(this, [&] {
        const wxSize client = GetClientSize();
        graphics->ResizeViewport(client.GetWidth(), client.GetHeight());
    });
    event.Skip();
}

void PreviewWindow::PreviewPanel::OnPaint(wxPaintEvent&) {
    // The render thread draws and presents every frame; a paint only says that the canvas is
    // on screen at last, so that its context can be handed over.
    wxPaintDC paint(this);
    ErrorWall::Run(this, [&] { graphics->StartDrawing(); });
}

void PreviewWindow::PreviewPanel::OnKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        ErrorWall::Run(this, [&] { owner->Close(false); });
    }
    event.Skip();
}
