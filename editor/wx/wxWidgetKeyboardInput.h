#pragma once

#include "editor/core/CanvasKeyboardInput.h"

#include <memory>

class wxWindow;

// The keyboard of a canvas: a handler pushed onto the canvas's handler stack turns its key and
// focus events into engine key events. The canvas must outlive this object.
class wxWidgetKeyboardInput : public CanvasKeyboardInput {
public:
    explicit wxWidgetKeyboardInput(wxWindow* canvas);
    ~wxWidgetKeyboardInput() override;

private:
    class EventHandler;

    wxWindow* canvas;
    std::unique_ptr<EventHandler> handler;
};
