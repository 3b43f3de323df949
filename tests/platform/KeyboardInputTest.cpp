/*
 * Exercises the key event source without a window: events are fired by hand and reach the
 * listeners whose connection objects are alive. The tests pin the numeric key codes, the calling
 * order, the end of delivery when a connection is destroyed, and connecting on one thread while
 * another fires.
 */
#include "platform/KeyboardInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Event = KeyboardInput::KeyEvent;

// The codes are compared with plain numbers, so inserting a key in the middle of the enumeration
// shows up here. They run from Escape at 0 to PageDown at 77, which makes KeyCount 78.
TEST(KeyboardInputTest, KeyCodesFollowTheKeyboardRows) {
    const std::pair<KeyboardInput::KeyCode, int> codes[] = {
        {KeyboardInput::Escape, 0},    {KeyboardInput::F12, 12},   {KeyboardInput::Pause, 13},
        {KeyboardInput::Digit0, 24},   {KeyboardInput::Tab, 28},   {KeyboardInput::W, 30},
        {KeyboardInput::P, 38},        {KeyboardInput::A, 43},     {KeyboardInput::S, 44},
        {KeyboardInput::D, 45},        {KeyboardInput::F, 46},     {KeyboardInput::Return, 54},
        {KeyboardInput::Shift, 55},    {KeyboardInput::Slash, 65}, {KeyboardInput::Space, 67},
        {KeyboardInput::PageDown, 77},
    };
    for (const auto& [code, expected] : codes) {
        EXPECT_EQ(code, expected);
    }
    EXPECT_EQ(KeyboardInput::KeyCount, 78);
}

TEST(KeyboardInputTest, ListenersRunInConnectionOrderUntilDisconnected) {
    KeyboardInput keyboard;
    std::vector<std::pair<char, Event>> calls;
    KeyboardInput::KeyListenerConnection first(&keyboard, [&](const Event& e) {
        calls.push_back({'1', e});
    });
    // The optional lets the test end this connection midway, with reset, while the first stays
    // connected.
    std::optional<KeyboardInput::KeyListenerConnection> second;
    second.emplace(&keyboard, [&](const Event& e) { calls.push_back({'2', e}); });

    keyboard.FireKeyEvent({KeyboardInput::W, true});
    second.reset();
    keyboard.FireKeyEvent({KeyboardInput::W, false});

    // The press reaches both listeners and the release only the first, which gives 1, 2, 1.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, '1');
    EXPECT_EQ(calls[1].first, '2');
    EXPECT_EQ(calls[2].first, '1');
    EXPECT_TRUE(calls[1].second.pressed);
    EXPECT_EQ(calls[2].second.key, KeyboardInput::W);
    EXPECT_FALSE(calls[2].second.pressed);
}

TEST(KeyboardInputTest, FiringWithoutListenersDoesNothing) {
    KeyboardInput keyboard;
    keyboard.FireKeyEvent({KeyboardInput::Escape, true});
}

// Connections come and go on one thread while another fires: the source's lock must keep the
// list consistent and no listener may run after its connection is gone.
TEST(KeyboardInputTest, ConnectingWhileAnotherThreadFiresIsSafe) {
    KeyboardInput keyboard;
    std::atomic<bool> done = false;
    std::thread firing([&] {
        while (!done) {
            keyboard.FireKeyEvent({KeyboardInput::A, true});
        }
    });
    // A plain int is enough: only the firing thread raises it while that thread runs, and join
    // comes before the reads below.
    int calls = 0;
    for (int round = 0; round < 200; ++round) {
        // The connection ends with each pass of the loop, so the list changes 400 times under the
        // firing thread.
        KeyboardInput::KeyListenerConnection connection(&keyboard, [&](const Event&) { ++calls; });
    }
    done = true;
    firing.join();
    keyboard.FireKeyEvent({KeyboardInput::A, true});
    const int afterDisconnect = calls;
    // A listener left behind would raise the count again here.
    keyboard.FireKeyEvent({KeyboardInput::A, true});
    EXPECT_EQ(calls, afterDisconnect);
}

}  // namespace
