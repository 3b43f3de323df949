/*
 * Translates SDL key presses and releases into the explorer's key codes and fires them as events,
 * dropping auto-repeated presses and keys that have no code.
 */
#include "platform/sdl/SDLWindowKeyboardInput.h"

#include "platform/sdl/SDLKeyTable.h"

void SDLWindowKeyboardInput::OnKeyDown(SDL_Scancode scancode, bool isRepeat) {
    const std::int32_t key = SDLKeyTable::KeyCode(scancode);
    if (isRepeat || key == SDLKeyTable::noKey) {
        return;
    }
    FireKeyEvent(KeyEvent{key, true});
}

void SDLWindowKeyboardInput::OnKeyUp(SDL_Scancode scancode) {
    const std::int32_t key = SDLKeyTable::KeyCode(scancode);
    if (key == SDLKeyTable::noKey) {
        return;
    }
    FireKeyEvent(KeyEvent{key, false});
}
