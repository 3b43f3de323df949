#pragma once

#include "platform/KeyboardInput.h"

#include <SDL_scancode.h>

// The window's keyboard: fed by the window thread with SDL's key events.
class SDLWindowKeyboardInput : public KeyboardInput {
public:
    // SDL repeats a held key; only the first press of it is an event here.
    void OnKeyDown(SDL_Scancode scancode, bool isRepeat);
    void OnKeyUp(SDL_Scancode scancode);
};
