/*
 * Connects a canvas to its EditView: mouse events go to the view in client pixels, and a redraw
 * follows where the view or the scene has changed. The view decides what a press starts and
 * whether a drag goes on; the panel keeps the mouse capture in step with that. Handlers that can
 * fail run their work inside ErrorWall::Run.
 */
#include "editor/EditPanel.h"

#include "editor/wx/ErrorWall.h"

#include <wx/dcclient.h>

namespace {

PixelPosition PositionOf(const wxMouseEvent& event) {
    return {event.GetX(), event.GetY()};
}

}  // namespace

EditPanel::EditPanel(ProductionEditScene& scene, wxWindow* parent, const HomeView& home)
    : wxGLCanvas(parent, wxWidgetGraphicsContext::CanvasAttributes(), wxID_ANY, wxDefaultPosition,
                 wxDefaultSize, wxSUNKEN_BORDER | wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE,
                 "GLCanvas"),
      view(scene, home) {
    // The view learns its size first. The listener comes last, because its Render uses the
    // graphics context.
    const wxSize client = GetClientSize();
    view.Resize(client.GetWidth(), client.GetHeight());
    graphics.Construct(this, wxWidgetGraphicsContext::unpaced);
    renderListener.Construct(scene.Changed(), [this] { Render(); });

    Bind(wxEVT_PAINT, &EditPanel::OnPaint, this);
    // Taking the event without doing anything keeps the toolkit from clearing the canvas before a
    // drawing, which would flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_SIZE, &EditPanel::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &EditPanel::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &EditPanel::OnRightDown, this);
    Bind(wxEVT_MOTION, &EditPanel::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &EditPanel::OnLeftUp, this);
    Bind(wxEVT_RIGHT_UP, &EditPanel::OnRightUp, this);
    Bind(wxEVT_LEFT_DCLICK, &EditPanel::OnLeftDoubleClick, this);
    Bind(wxEVT_MOUSEWHEEL, &EditPanel::OnWheel, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &EditPanel::OnCaptureLost, this);
}

EditPanel::~EditPanel() {
    // The toolkit does not allow a window to be destroyed while it holds the capture.
    if (HasCapture()) {
        ReleaseMouse();
    }
    // The listener goes before the context: a scene change in between would render into a context
    // that is gone.
    renderListener.Destroy();
    graphics.Destroy();
}

void EditPanel::Render() {
    view.Render(*graphics);
}

void EditPanel::OnPaint(wxPaintEvent&) {
    // Unused, but a paint handler must create one; otherwise the area stays marked as damaged and
    // may be painted again and again.
    wxPaintDC paint(this);
    // The first paint says the canvas is on screen, so its context can go to the render thread.
    ErrorWall::Run(this, [&] {
        graphics->StartDrawing();
        Render();
    });
}

void EditPanel::OnSize(wxSizeEvent& event) {
    event.Skip();
    ErrorWall::Run(this, [&] {
        const wxSize client = GetClientSize();
        graphics->ResizeViewport(client.GetWidth(), client.GetHeight());
        view.Resize(client.GetWidth(), client.GetHeight());
        Refresh(false);
    });
}

void EditPanel::OnLeftDown(wxMouseEvent& event) {
    event.Skip();
    // A button pressed during another button's drag is ignored, so one drag runs at a time.
    if (HasCapture()) {
        return;
    }
    ErrorWall::Run(this, [&] { FollowDrag(view.PressLeft(PositionOf(event), event.ShiftDown())); });
}

void EditPanel::OnRightDown(wxMouseEvent& event) {
    event.Skip();
    if (HasCapture()) {
        return;
    }
    ErrorWall::Run(this, [&] {
        FollowDrag(view.PressRight(PositionOf(event), event.ShiftDown(), event.ControlDown()));
    });
}

void EditPanel::OnMotion(wxMouseEvent& event) {
    ErrorWall::Run(this, [&] {
        if (view.Move(PositionOf(event))) {
            Render();
        }
    });
}

void EditPanel::OnLeftUp(wxMouseEvent& event) {
    event.Skip();
    ErrorWall::Run(this, [&] {
        // The view ends its drag first, since FollowDrag then asks it whether one still goes on.
        view.ReleaseLeft();
        FollowDrag(false);
    });
}

void EditPanel::OnRightUp(wxMouseEvent& event) {
    event.Skip();
    ErrorWall::Run(this, [&] {
        view.ReleaseRight();
        FollowDrag(false);
    });
}

void EditPanel::OnLeftDoubleClick(wxMouseEvent&) {
    ErrorWall::Run(this, [&] {
        view.DoubleClickLeft();
        Render();
    });
}

void EditPanel::OnWheel(wxMouseEvent& event) {
    event.Skip();
    ErrorWall::Run(this, [&] {
        view.TurnWheel(event.GetWheelRotation());
        Render();
    });
}

void EditPanel::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // The capture is already gone here, so the view is told and nothing is released.
    view.LoseCapture();
}

void EditPanel::FollowDrag(bool started) {
    // Both checks of HasCapture matter: the capture is not taken twice, and a release without
    // holding it is an error in the toolkit.
    if (started && !HasCapture()) {
        CaptureMouse();
    } else if (!view.Dragging() && HasCapture()) {
        ReleaseMouse();
    }
}
