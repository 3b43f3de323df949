#pragma once

#include "platform/MouseInput.h"

// The mouse of a drawing canvas: the toolkit's pointer positions go in, relative motion and
// button changes come out. Everything runs on the GUI thread.
class CanvasMouseInput : public MouseInput {
public:
    // Fires the motion since the previous position; the first position only sets the origin.
    void OnMotion(int x, int y);
    void OnButton(Button button, bool pressed);

private:
    // Positions are not sentinel-coded: a captured pointer left of or above the canvas has
    // negative coordinates, -1 among them.
    bool hasPosition = false;
    int lastX = 0;
    int lastY = 0;
};
