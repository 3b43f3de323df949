/*
 * Looks up the explorer's key code for an SDL scancode. The list of pairs is the one place to edit
 * when a key is added; at compile time it is spread into an array with one slot per scancode, and
 * KeyCode reads that array after a range check. Nothing is changed at run time, so lookups need no
 * lock and no start-up call, and can be made from any thread.
 */
#include "platform/sdl/SDLKeyTable.h"

#include "platform/KeyboardInput.h"

#include <array>
#include <utility>

namespace {

using Key = KeyboardInput::KeyCode;

// Both keys of a pair (Shift, Control) and the keypad's Enter share one code, as they share
// one key on the systems the codes come from.
constexpr std::pair<SDL_Scancode, Key> keyTable[] = {
    {SDL_SCANCODE_ESCAPE, KeyboardInput::Escape},
    {SDL_SCANCODE_F1, KeyboardInput::F1},
    {SDL_SCANCODE_F2, KeyboardInput::F2},
    {SDL_SCANCODE_F3, KeyboardInput::F3},
    {SDL_SCANCODE_F4, KeyboardInput::F4},
    {SDL_SCANCODE_F5, KeyboardInput::F5},
    {SDL_SCANCODE_F6, KeyboardInput::F6},
    {SDL_SCANCODE_F7, KeyboardInput::F7},
    {SDL_SCANCODE_F8, KeyboardInput::F8},
    {SDL_SCANCODE_F9, KeyboardInput::F9},
    {SDL_SCANCODE_F10, KeyboardInput::F10},
    {SDL_SCANCODE_F11, KeyboardInput::F11},
    {SDL_SCANCODE_F12, KeyboardInput::F12},
    {SDL_SCANCODE_PAUSE, KeyboardInput::Pause},
    {SDL_SCANCODE_GRAVE, KeyboardInput::Grave},
    {SDL_SCANCODE_1, KeyboardInput::Digit1},
    {SDL_SCANCODE_2, KeyboardInput::Digit2},
    {SDL_SCANCODE_3, KeyboardInput::Digit3},
    {SDL_SCANCODE_4, KeyboardInput::Digit4},
    {SDL_SCANCODE_5, KeyboardInput::Digit5},
    {SDL_SCANCODE_6, KeyboardInput::Digit6},
    {SDL_SCANCODE_7, KeyboardInput::Digit7},
    {SDL_SCANCODE_8, KeyboardInput::Digit8},
    {SDL_SCANCODE_9, KeyboardInput::Digit9},
    {SDL_SCANCODE_0, KeyboardInput::Digit0},
    {SDL_SCANCODE_MINUS, KeyboardInput::Minus},
    {SDL_SCANCODE_EQUALS, KeyboardInput::Equals},
    {SDL_SCANCODE_BACKSPACE, KeyboardInput::Backspace},
    {SDL_SCANCODE_TAB, KeyboardInput::Tab},
    {SDL_SCANCODE_Q, KeyboardInput::Q},
    {SDL_SCANCODE_W, KeyboardInput::W},
    {SDL_SCANCODE_E, KeyboardInput::E},
    {SDL_SCANCODE_R, KeyboardInput::R},
    {SDL_SCANCODE_T, KeyboardInput::T},
    {SDL_SCANCODE_Y, KeyboardInput::Y},
    {SDL_SCANCODE_U, KeyboardInput::U},
    {SDL_SCANCODE_I, KeyboardInput::I},
    {SDL_SCANCODE_O, KeyboardInput::O},
    {SDL_SCANCODE_P, KeyboardInput::P},
    {SDL_SCANCODE_LEFTBRACKET, KeyboardInput::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, KeyboardInput::RightBracket},
    {SDL_SCANCODE_BACKSLASH, KeyboardInput::Backslash},
    {SDL_SCANCODE_CAPSLOCK, KeyboardInput::CapsLock},
    {SDL_SCANCODE_A, KeyboardInput::A},
    {SDL_SCANCODE_S, KeyboardInput::S},
    {SDL_SCANCODE_D, KeyboardInput::D},
    {SDL_SCANCODE_F, KeyboardInput::F},
    {SDL_SCANCODE_G, KeyboardInput::G},
    {SDL_SCANCODE_H, KeyboardInput::H},
    {SDL_SCANCODE_J, KeyboardInput::J},
    {SDL_SCANCODE_K, KeyboardInput::K},
    {SDL_SCANCODE_L, KeyboardInput::L},
    {SDL_SCANCODE_SEMICOLON, KeyboardInput::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, KeyboardInput::Apostrophe},
    {SDL_SCANCODE_RETURN, KeyboardInput::Return},
    {SDL_SCANCODE_KP_ENTER, KeyboardInput::Return},
    {SDL_SCANCODE_LSHIFT, KeyboardInput::Shift},
    {SDL_SCANCODE_RSHIFT, KeyboardInput::Shift},
    {SDL_SCANCODE_Z, KeyboardInput::Z},
    {SDL_SCANCODE_X, KeyboardInput::X},
    {SDL_SCANCODE_C, KeyboardInput::C},
    {SDL_SCANCODE_V, KeyboardInput::V},
    {SDL_SCANCODE_B, KeyboardInput::B},
    {SDL_SCANCODE_N, KeyboardInput::N},
    {SDL_SCANCODE_M, KeyboardInput::M},
    {SDL_SCANCODE_COMMA, KeyboardInput::Comma},
    {SDL_SCANCODE_PERIOD, KeyboardInput::Period},
    {SDL_SCANCODE_SLASH, KeyboardInput::Slash},
    {SDL_SCANCODE_LCTRL, KeyboardInput::Control},
    {SDL_SCANCODE_RCTRL, KeyboardInput::Control},
    {SDL_SCANCODE_SPACE, KeyboardInput::Space},
    {SDL_SCANCODE_LEFT, KeyboardInput::Left},
    {SDL_SCANCODE_RIGHT, KeyboardInput::Right},
    {SDL_SCANCODE_UP, KeyboardInput::Up},
    {SDL_SCANCODE_DOWN, KeyboardInput::Down},
    {SDL_SCANCODE_INSERT, KeyboardInput::Insert},
    {SDL_SCANCODE_DELETE, KeyboardInput::Delete},
    {SDL_SCANCODE_HOME, KeyboardInput::Home},
    {SDL_SCANCODE_END, KeyboardInput::End},
    {SDL_SCANCODE_PAGEUP, KeyboardInput::PageUp},
    {SDL_SCANCODE_PAGEDOWN, KeyboardInput::PageDown},
};

// Indexed by scancode, so a key event costs one array read.
using ScancodeTable = std::array<std::int32_t, SDL_NUM_SCANCODES>;

// Starts with every slot marked as having no key, then writes the listed pairs over that. Being
// constexpr, it is worked out by the compiler, so a listed scancode outside the array stops the
// build instead of writing past its end.
constexpr ScancodeTable MakeScancodeTable() {
    ScancodeTable table{};
    // The braces above leave zeros, which callers would not take for a missing key: they compare
    // with noKey, which is -1. Without this fill, unlisted scancodes would come out as key code 0.
    table.fill(SDLKeyTable::noKey);
    for (const auto& [scancode, key] : keyTable) {
        // Several scancodes may lead to one code: left Shift is scancode 225 and right Shift 229,
        // and both slots receive Shift. A scancode listed twice would keep the later entry,
        // without any warning.
        table[scancode] = key;
    }
    return table;
}

// Declared constexpr so that the table is ready before any code runs, including the constructors
// of other global objects.
constexpr ScancodeTable scancodeTable = MakeScancodeTable();

}  // namespace

std::int32_t SDLKeyTable::KeyCode(SDL_Scancode scancode) {
    // The array read below is unchecked, so both ends are tested here. SDL_NUM_SCANCODES is itself
    // refused, as the last slot is one below it. SDL_SCANCODE_UNKNOWN, which is 0, passes this
    // test and still gives noKey, because the list has no entry for it.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) {
        return noKey;
    }
    return scancodeTable[scancode];
}
