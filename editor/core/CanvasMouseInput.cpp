/*
 * Turns successive pointer positions into relative moves by remembering the last one; button
 * changes pass straight through.
 */
#include "editor/core/CanvasMouseInput.h"

void CanvasMouseInput::OnMotion(int x, int y) {
    if (hasPosition) {
        FireMove(MoveEvent{x - lastX, y - lastY});
    }
    hasPosition = true;
    lastX = x;
    lastY = y;
}

void CanvasMouseInput::OnButton(Button button, bool pressed) {
    FireButton(ButtonEvent{button, pressed});
}
