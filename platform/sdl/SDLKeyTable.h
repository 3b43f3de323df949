#pragma once

#include <SDL_scancode.h>

#include <cstdint>

// Turns SDL scancodes into the explorer's key codes. Scancodes name physical key positions,
// so W A S D sit under the same fingers whatever the keyboard layout.
class SDLKeyTable {
public:
    static constexpr std::int32_t noKey = -1;

    // The key code for `scancode`, or noKey for a key outside the table.
    static std::int32_t KeyCode(SDL_Scancode scancode);
};
