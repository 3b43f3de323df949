#pragma once

#include "editor/core/CanvasMouseInput.h"

#include <memory>

class wxWindow;

// The mouse of a canvas: a handler pushed onto the canvas's handler stack turns its motion and
// left and right button events into engine mouse events (the right button as button 1, the
// engine's right button). The middle button and the wheel are not reported. The canvas must
// outlive this object.
class wxWidgetMouseInput : public CanvasMouseInput {
public:
    explicit wxWidgetMouseInput(wxWindow* canvas);
    ~wxWidgetMouseInput() override;

private:
    class EventHandler;

    wxWindow* canvas;
    std::unique_ptr<EventHandler> handler;
};
