/*
 * Reports a canvas's pointer motion and left and right button changes to CanvasMouseInput through
 * an event handler pushed in the constructor and removed in the destructor. Positions are in the
 * canvas's client coordinates.
 */
#include "editor/wx/wxWidgetMouseInput.h"

#include "editor/wx/ErrorWall.h"

#include <wx/event.h>
#include <wx/window.h>

class wxWidgetMouseInput::EventHandler : public wxEvtHandler {
public:
    EventHandler(CanvasMouseInput& input, wxWindow* canvas) : input(input), canvas(canvas) {
        Bind(wxEVT_MOTION, &EventHandler::OnMotion, this);
        Bind(wxEVT_LEFT_DOWN, &EventHandler::OnButton<MouseInput::LeftButton, true>, this);
        Bind(wxEVT_LEFT_UP, &EventHandler::OnButton<MouseInput::LeftButton, false>, this);
        Bind(wxEVT_RIGHT_DOWN, &EventHandler::OnButton<MouseInput::RightButton, true>, this);
        Bind(wxEVT_RIGHT_UP, &EventHandler::OnButton<MouseInput::RightButton, false>, this);
    }

private:
    // Fires first, then lets the event go on to the canvas and its other handlers.
    void OnMotion(wxMouseEvent& event) {
        ErrorWall::Run(canvas, [&] { input.OnMotion(event.GetX(), event.GetY()); });
        event.Skip();
    }

    // Button and direction are template arguments, so each of the four bindings gets its own
    // function and need not examine the event.
    template <MouseInput::Button button, bool pressed>
    void OnButton(wxMouseEvent& event) {
        // If the input throws, Run catches it, so the Skip below is still reached.
        ErrorWall::Run(canvas, [&] { input.OnButton(button, pressed); });
        event.Skip();
    }

    CanvasMouseInput& input;
    wxWindow* canvas;
};

wxWidgetMouseInput::wxWidgetMouseInput(wxWindow* canvas)
    : canvas(canvas), handler(std::make_unique<EventHandler>(*this, canvas)) {
    canvas->PushEventHandler(handler.get());
}

wxWidgetMouseInput::~wxWidgetMouseInput() {
    // Must happen before `handler` is destroyed, or the canvas would keep a pointer to a deleted
    // handler.
    canvas->RemoveEventHandler(handler.get());
}
