/*
 * Checks the translation from SDL scancodes to the program's key codes, then the keyboard source
 * that uses it. The first tests call the table directly: the main keys one by one, the keys that
 * share a code, and keys that have none. The fixture tests feed SDL-style key downs and ups to the
 * source and compare what a connected listener records, so they cover the lookup and the dropping
 * of repeats together.
 */
#include "platform/sdl/SDLKeyTable.h"

#include "platform/KeyboardInput.h"
#include "platform/sdl/SDLWindowKeyboardInput.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

// A scancode stands for a key's position, not its label: the key in the W position gives 30 even
// on a French layout, where it types Z. The expected codes are plain numbers, so renumbering the
// enumeration fails here instead of going unnoticed.
TEST(SDLKeyTableTest, EveryKeyCodeComesFromItsPhysicalKey) {
    const std::pair<SDL_Scancode, int> table[] = {
        {SDL_SCANCODE_ESCAPE, 0},
        {SDL_SCANCODE_F1, 1},
        {SDL_SCANCODE_F2, 2},
        {SDL_SCANCODE_F3, 3},
        {SDL_SCANCODE_F4, 4},
        {SDL_SCANCODE_F5, 5},
        {SDL_SCANCODE_F6, 6},
        {SDL_SCANCODE_F7, 7},
        {SDL_SCANCODE_F8, 8},
        {SDL_SCANCODE_F9, 9},
        {SDL_SCANCODE_F10, 10},
        {SDL_SCANCODE_F11, 11},
        {SDL_SCANCODE_F12, 12},
        {SDL_SCANCODE_PAUSE, 13},
        {SDL_SCANCODE_GRAVE, 14},
        {SDL_SCANCODE_1, 15},
        {SDL_SCANCODE_2, 16},
        {SDL_SCANCODE_3, 17},
        {SDL_SCANCODE_4, 18},
        {SDL_SCANCODE_5, 19},
        {SDL_SCANCODE_6, 20},
        {SDL_SCANCODE_7, 21},
        {SDL_SCANCODE_8, 22},
        {SDL_SCANCODE_9, 23},
        {SDL_SCANCODE_0, 24},
        {SDL_SCANCODE_MINUS, 25},
        {SDL_SCANCODE_EQUALS, 26},
        {SDL_SCANCODE_BACKSPACE, 27},
        {SDL_SCANCODE_TAB, 28},
        {SDL_SCANCODE_Q, 29},
        {SDL_SCANCODE_W, 30},
        {SDL_SCANCODE_E, 31},
        {SDL_SCANCODE_R, 32},
        {SDL_SCANCODE_T, 33},
        {SDL_SCANCODE_Y, 34},
        {SDL_SCANCODE_U, 35},
        {SDL_SCANCODE_I, 36},
        {SDL_SCANCODE_O, 37},
        {SDL_SCANCODE_P, 38},
        {SDL_SCANCODE_LEFTBRACKET, 39},
        {SDL_SCANCODE_RIGHTBRACKET, 40},
        {SDL_SCANCODE_BACKSLASH, 41},
        {SDL_SCANCODE_CAPSLOCK, 42},
        {SDL_SCANCODE_A, 43},
        {SDL_SCANCODE_S, 44},
        {SDL_SCANCODE_D, 45},
        {SDL_SCANCODE_F, 46},
        {SDL_SCANCODE_G, 47},
        {SDL_SCANCODE_H, 48},
        {SDL_SCANCODE_J, 49},
        {SDL_SCANCODE_K, 50},
        {SDL_SCANCODE_L, 51},
        {SDL_SCANCODE_SEMICOLON, 52},
        {SDL_SCANCODE_APOSTROPHE, 53},
        {SDL_SCANCODE_RETURN, 54},
        {SDL_SCANCODE_LSHIFT, 55},
        {SDL_SCANCODE_Z, 56},
        {SDL_SCANCODE_X, 57},
        {SDL_SCANCODE_C, 58},
        {SDL_SCANCODE_V, 59},
        {SDL_SCANCODE_B, 60},
        {SDL_SCANCODE_N, 61},
        {SDL_SCANCODE_M, 62},
        {SDL_SCANCODE_COMMA, 63},
        {SDL_SCANCODE_PERIOD, 64},
        {SDL_SCANCODE_SLASH, 65},
        {SDL_SCANCODE_LCTRL, 66},
        {SDL_SCANCODE_SPACE, 67},
        {SDL_SCANCODE_LEFT, 68},
        {SDL_SCANCODE_RIGHT, 69},
        {SDL_SCANCODE_UP, 70},
        {SDL_SCANCODE_DOWN, 71},
        {SDL_SCANCODE_INSERT, 72},
        {SDL_SCANCODE_DELETE, 73},
        {SDL_SCANCODE_HOME, 74},
        {SDL_SCANCODE_END, 75},
        {SDL_SCANCODE_PAGEUP, 76},
        {SDL_SCANCODE_PAGEDOWN, 77},
    };
    // Collects the distinct codes. With 78 rows running from 0 to 77, the set matches KeyCount
    // only if no code is listed twice or left out; a new key code without a row makes the sizes
    // differ.
    std::set<int> codes;
    for (const auto& [scancode, code] : table) {
        EXPECT_EQ(SDLKeyTable::KeyCode(scancode), code) << SDL_GetScancodeName(scancode);
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), static_cast<std::size_t>(KeyboardInput::KeyCount));
}

// Listeners therefore cannot tell left from right, or the keypad's Enter from Return. The big
// table above lists only the left Shift and Control.
TEST(SDLKeyTableTest, BothKeysOfAPairAndTheKeypadEnterShareOneCode) {
    EXPECT_EQ(SDLKeyTable::KeyCode(SDL_SCANCODE_RSHIFT), KeyboardInput::Shift);
    EXPECT_EQ(SDLKeyTable::KeyCode(SDL_SCANCODE_RCTRL), KeyboardInput::Control);
    EXPECT_EQ(SDLKeyTable::KeyCode(SDL_SCANCODE_KP_ENTER), KeyboardInput::Return);
}

TEST(SDLKeyTableTest, KeysOutsideTheTableHaveNoCode) {
    // The list includes both ends: SDL_SCANCODE_UNKNOWN is 0, and SDL_NUM_SCANCODES is one past
    // the last valid scancode, so the lookup has to cope with a value outside SDL's own range.
    const SDL_Scancode outside[] = {
        SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_LGUI,        SDL_SCANCODE_LALT,
        SDL_SCANCODE_RALT,    SDL_SCANCODE_KP_1,        SDL_SCANCODE_NONUSBACKSLASH,
        SDL_SCANCODE_F13,     SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_APPLICATION,
        SDL_NUM_SCANCODES,
    };
    for (SDL_Scancode scancode : outside) {
        EXPECT_EQ(SDLKeyTable::KeyCode(scancode), SDLKeyTable::noKey) << scancode;
    }
}

// Records each event as a pair of key code and pressed flag. The connection is declared last, so
// it is made once the source and the list exist and ends before either is destroyed.
class SDLWindowKeyboardInputTest : public testing::Test {
protected:
    SDLWindowKeyboardInput keyboard;
    std::vector<std::pair<int, bool>> events;
    KeyboardInput::KeyListenerConnection connection{
        &keyboard, [this](const KeyboardInput::KeyEvent& event) {
            events.emplace_back(event.key, event.pressed);
        }};
};

TEST_F(SDLWindowKeyboardInputTest, AHeldKeyGivesOnePressAndOneReleaseWithoutRepeats) {
    keyboard.OnKeyDown(SDL_SCANCODE_W, false);
    // The second argument marks a repeat. These two calls must add nothing, so four calls leave
    // just the press and the release.
    keyboard.OnKeyDown(SDL_SCANCODE_W, true);
    keyboard.OnKeyDown(SDL_SCANCODE_W, true);
    keyboard.OnKeyUp(SDL_SCANCODE_W);
    const std::vector<std::pair<int, bool>> expected = {{KeyboardInput::W, true},
                                                        {KeyboardInput::W, false}};
    EXPECT_EQ(events, expected);
}

TEST_F(SDLWindowKeyboardInputTest, KeysOutsideTheTableGiveNoEvent) {
    keyboard.OnKeyDown(SDL_SCANCODE_LGUI, false);
    // A key without a code is dropped on release as well as on press, so a listener never sees
    // half of a pair.
    keyboard.OnKeyUp(SDL_SCANCODE_LGUI);
    keyboard.OnKeyDown(SDL_SCANCODE_UNKNOWN, false);
    EXPECT_TRUE(events.empty());
}

}  // namespace
