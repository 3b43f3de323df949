#pragma once

#include "platform/KeyboardInput.h"

#include <set>

// The keyboard of a drawing canvas: the toolkit's key events go in as the toolkit's key codes,
// the engine's key events come out. Everything runs on the GUI thread, which the toolkit
// delivers its events on; listeners run there too.
class CanvasKeyboardInput : public KeyboardInput {
public:
    // The first press of a key fires; the toolkit's auto-repeat presses that follow do not.
    // Keys without an engine identifier fire nothing.
    void OnKeyDown(int wxKeyCode);
    void OnKeyUp(int wxKeyCode);
    // A canvas that has lost the focus never sees the key-up events of the keys still held, so
    // each of them is released here; otherwise a held W would fly the preview on for ever.
    void OnFocusLost();

private:
    // Toolkit key codes of the translated keys held down.
    std::set<int> pressed;
};
