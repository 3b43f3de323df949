/*
 * Checks the translation of toolkit key codes to engine keys from both sides. A table fixes single
 * pairs, including codes that must give noKey, and a sweep over a range of codes then shows that
 * no engine key is left without a code.
 */
#include "editor/core/KeyTranslation.h"

#include "editor/core/WxKeyCodes.h"
#include "platform/KeyboardInput.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Several codes may lead to one key: '~' and '`' both give Grave, '+' and '=' both give Equals.
// Letters count in upper case only, so 'W' gives W but 'w' gives noKey. The function keys follow
// each other without gaps, with f1 + 6 being F7, and the code after f12 must already give noKey.
TEST(KeyTranslationTest, ToolkitKeyCodesBecomeTheEngineKeys) {
    const struct {
        int wxKeyCode;
        int key;
    } cases[] = {
        {WxKeyCodes::escape, KeyboardInput::Escape},
        {WxKeyCodes::f1, KeyboardInput::F1},
        {WxKeyCodes::f1 + 6, KeyboardInput::F7},
        {WxKeyCodes::f12, KeyboardInput::F12},
        {WxKeyCodes::pause, KeyboardInput::Pause},
        // The grave and equals keys, shifted and as the toolkit reports them unshifted.
        {'~', KeyboardInput::Grave},
        {'`', KeyboardInput::Grave},
        {'+', KeyboardInput::Equals},
        {'=', KeyboardInput::Equals},
        {'1', KeyboardInput::Digit1},
        {'9', KeyboardInput::Digit9},
        {'0', KeyboardInput::Digit0},
        {'-', KeyboardInput::Minus},
        {WxKeyCodes::back, KeyboardInput::Backspace},
        {WxKeyCodes::tab, KeyboardInput::Tab},
        {'Q', KeyboardInput::Q},
        {'W', KeyboardInput::W},
        {'A', KeyboardInput::A},
        {'S', KeyboardInput::S},
        {'D', KeyboardInput::D},
        {'F', KeyboardInput::F},
        {'M', KeyboardInput::M},
        {'[', KeyboardInput::LeftBracket},
        {']', KeyboardInput::RightBracket},
        {'\\', KeyboardInput::Backslash},
        {WxKeyCodes::capital, KeyboardInput::CapsLock},
        {';', KeyboardInput::Semicolon},
        {'\'', KeyboardInput::Apostrophe},
        {WxKeyCodes::returnKey, KeyboardInput::Return},
        {WxKeyCodes::shift, KeyboardInput::Shift},
        {',', KeyboardInput::Comma},
        {'.', KeyboardInput::Period},
        {'/', KeyboardInput::Slash},
        {WxKeyCodes::control, KeyboardInput::Control},
        {WxKeyCodes::space, KeyboardInput::Space},
        {WxKeyCodes::left, KeyboardInput::Left},
        {WxKeyCodes::right, KeyboardInput::Right},
        {WxKeyCodes::up, KeyboardInput::Up},
        {WxKeyCodes::down, KeyboardInput::Down},
        {WxKeyCodes::insert, KeyboardInput::Insert},
        {WxKeyCodes::deleteKey, KeyboardInput::Delete},
        {WxKeyCodes::home, KeyboardInput::Home},
        {WxKeyCodes::end, KeyboardInput::End},
        {WxKeyCodes::pageUp, KeyboardInput::PageUp},
        {WxKeyCodes::pageDown, KeyboardInput::PageDown},
        // Outside the table: lower-case letters (key events report upper case), F13, the
        // middle of nowhere.
        {'w', KeyTranslation::noKey},
        {WxKeyCodes::f12 + 1, KeyTranslation::noKey},
        {0, KeyTranslation::noKey},
        {-1, KeyTranslation::noKey},
        {'!', KeyTranslation::noKey},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyTranslation::Translate(c.wxKeyCode), c.key) << "key code " << c.wxKeyCode;
    }
}

// The set keeps each key once, however many codes lead to it, and the assertions hold its members
// between 0 and KeyCount - 1. So a size of KeyCount means that every key was reached. A new engine
// key without a code in the table fails here, as would one whose code lies at 1000 or above,
// beyond the sweep.
TEST(KeyTranslationTest, EveryEngineKeyIsReachable) {
    std::set<int> reached;
    for (int code = -1; code < 1000; ++code) {
        const int key = KeyTranslation::Translate(code);
        if (key != KeyTranslation::noKey) {
            ASSERT_GE(key, 0);
            ASSERT_LT(key, KeyboardInput::KeyCount);
            reached.insert(key);
        }
    }
    EXPECT_EQ(reached.size(), static_cast<std::size_t>(KeyboardInput::KeyCount));
}

}  // namespace
