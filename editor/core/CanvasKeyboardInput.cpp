/*
 * Turns toolkit key codes into engine key events, using the set of held codes to drop repeated
 * presses and to release everything on focus loss.
 */
#include "editor/core/CanvasKeyboardInput.h"

#include "editor/core/KeyTranslation.h"

void CanvasKeyboardInput::OnKeyDown(int wxKeyCode) {
    const std::int32_t key = KeyTranslation::Translate(wxKeyCode);
    if (key == KeyTranslation::noKey || !pressed.insert(wxKeyCode).second) {
        return;
    }
    FireKeyEvent(KeyEvent{key, true});
}

void CanvasKeyboardInput::OnKeyUp(int wxKeyCode) {
    const std::int32_t key = KeyTranslation::Translate(wxKeyCode);
    if (key == KeyTranslation::noKey) {
        return;
    }
    pressed.erase(wxKeyCode);
    FireKeyEvent(KeyEvent{key, false});
}

void CanvasKeyboardInput::OnFocusLost() {
    std::set<int> held;
    // Emptied before firing, so a listener that calls back in cannot disturb the loop.
    held.swap(pressed);
    for (const int wxKeyCode : held) {
        FireKeyEvent(KeyEvent{KeyTranslation::Translate(wxKeyCode), false});
    }
}
