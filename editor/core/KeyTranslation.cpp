/*
 * Maps one toolkit key code to one engine identifier without keeping any state. Translate first
 * handles two runs by arithmetic, the function keys and the digits 1 to 9, then searches a
 * constant table for everything else, and answers noKey when nothing matches. The arithmetic
 * relies on both sides numbering each run consecutively, while the table pairs codes one by one,
 * so its rows may stand in any order as long as no code is listed twice.
 */
#include "editor/core/KeyTranslation.h"

#include "editor/core/WxKeyCodes.h"
#include "platform/KeyboardInput.h"

#include <utility>

namespace KeyTranslation {

namespace {

using Key = KeyboardInput::KeyCode;

// Keys outside the two runs of consecutive codes (F1 to F12, 1 to 9). The grave and equals keys are
// listed under both their shifted symbols and the unshifted ones the toolkit reports on this
// platform, so the same physical key works either way.
constexpr std::pair<int, Key> keyTable[] = {
    {WxKeyCodes::escape, KeyboardInput::Escape},
    {WxKeyCodes::pause, KeyboardInput::Pause},
    {'~', KeyboardInput::Grave},
    {'`', KeyboardInput::Grave},
    {'0', KeyboardInput::Digit0},
    {'-', KeyboardInput::Minus},
    {'+', KeyboardInput::Equals},
    {'=', KeyboardInput::Equals},
    {WxKeyCodes::back, KeyboardInput::Backspace},
    {WxKeyCodes::tab, KeyboardInput::Tab},
    {'Q', KeyboardInput::Q},
    {'W', KeyboardInput::W},
    {'E', KeyboardInput::E},
    {'R', KeyboardInput::R},
    {'T', KeyboardInput::T},
    {'Y', KeyboardInput::Y},
    {'U', KeyboardInput::U},
    {'I', KeyboardInput::I},
    {'O', KeyboardInput::O},
    {'P', KeyboardInput::P},
    {'[', KeyboardInput::LeftBracket},
    {']', KeyboardInput::RightBracket},
    {'\\', KeyboardInput::Backslash},
    {WxKeyCodes::capital, KeyboardInput::CapsLock},
    {'A', KeyboardInput::A},
    {'S', KeyboardInput::S},
    {'D', KeyboardInput::D},
    {'F', KeyboardInput::F},
    {'G', KeyboardInput::G},
    {'H', KeyboardInput::H},
    {'J', KeyboardInput::J},
    {'K', KeyboardInput::K},
    {'L', KeyboardInput::L},
    {';', KeyboardInput::Semicolon},
    {'\'', KeyboardInput::Apostrophe},
    {WxKeyCodes::returnKey, KeyboardInput::Return},
    {WxKeyCodes::shift, KeyboardInput::Shift},
    {'Z', KeyboardInput::Z},
    {'X', KeyboardInput::X},
    {'C', KeyboardInput::C},
    {'V', KeyboardInput::V},
    {'B', KeyboardInput::B},
    {'N', KeyboardInput::N},
    {'M', KeyboardInput::M},
    {',', KeyboardInput::Comma},
    {'.', KeyboardInput::Period},
    {'/', KeyboardInput::Slash},
    {WxKeyCodes::control, KeyboardInput::Control},
    {WxKeyCodes::space, KeyboardInput::Space},
    {WxKeyCodes::insert, KeyboardInput::Insert},
    {WxKeyCodes::deleteKey, KeyboardInput::Delete},
    {WxKeyCodes::home, KeyboardInput::Home},
    {WxKeyCodes::end, KeyboardInput::End},
    {WxKeyCodes::left, KeyboardInput::Left},
    {WxKeyCodes::right, KeyboardInput::Right},
    {WxKeyCodes::up, KeyboardInput::Up},
    {WxKeyCodes::down, KeyboardInput::Down},
    {WxKeyCodes::pageUp, KeyboardInput::PageUp},
    {WxKeyCodes::pageDown, KeyboardInput::PageDown},
};

}  // namespace

std::int32_t Translate(int wxKeyCode) {
    if (wxKeyCode >= WxKeyCodes::f1 && wxKeyCode <= WxKeyCodes::f12) {
        // Keeps the key's distance from the start of the run: f1 + 4 becomes F1 + 4. Numbering the
        // engine's function keys with gaps would break this.
        return KeyboardInput::F1 + (wxKeyCode - WxKeyCodes::f1);
    }
    if (wxKeyCode >= '1' && wxKeyCode <= '9') {
        // '3' lies two past '1' and gives Digit1 + 2. '0' is left out of the run and has its own
        // row in the table.
        return KeyboardInput::Digit1 + (wxKeyCode - '1');
    }
    // Codes are compared exactly, so 'Q' finds its row but 'q' does not.
    for (const auto& [code, key] : keyTable) {
        if (code == wxKeyCode) {
            return key;
        }
    }
    // A key without a counterpart is an ordinary result, reported through this value and not by an
    // exception.
    return noKey;
}

}  // namespace KeyTranslation
