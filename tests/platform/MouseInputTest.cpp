/*
 * Exercises the mouse event source without a window, firing moves and buttons by hand. Unlike a
 * list of listeners, it has one slot for moves and one for buttons: setting a slot replaces what
 * it held, and clearing one leaves the other alone. Connection objects fill a slot for their
 * lifetime, also while another thread is firing.
 */
#include "platform/MouseInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

TEST(MouseInputTest, SettingAListenerReplacesThePreviousOne) {
    MouseInput mouse;
    std::vector<int> calls;
    mouse.SetMoveListener([&](const MouseInput::MoveEvent& e) { calls.push_back(e.dx); });
    mouse.FireMove({1, 0});
    // The factor shows which listener ran: the move {1, 2} gives 200 from this one and would give
    // 1 from the first.
    mouse.SetMoveListener([&](const MouseInput::MoveEvent& e) { calls.push_back(100 * e.dy); });
    mouse.FireMove({1, 2});
    mouse.ClearMoveListener();
    mouse.FireMove({3, 3});
    EXPECT_EQ(calls, (std::vector<int>{1, 200}));
}

TEST(MouseInputTest, MoveAndButtonListenersAreIndependent) {
    MouseInput mouse;
    int moves = 0;
    std::vector<MouseInput::ButtonEvent> buttons;
    mouse.SetMoveListener([&](const MouseInput::MoveEvent&) { ++moves; });
    mouse.SetButtonListener([&](const MouseInput::ButtonEvent& e) { buttons.push_back(e); });

    // A move of zero distance is still delivered; the expected count of 2 depends on it.
    mouse.FireMove({0, 0});
    mouse.FireButton({MouseInput::LeftButton, true});
    mouse.ClearButtonListener();
    mouse.FireButton({MouseInput::LeftButton, false});
    mouse.FireMove({0, 0});

    EXPECT_EQ(moves, 2);
    ASSERT_EQ(buttons.size(), 1u);
    // Pins the numeric value of LeftButton, not just its name.
    EXPECT_EQ(buttons[0].button, 0);
    EXPECT_TRUE(buttons[0].pressed);
}

TEST(MouseInputTest, ConnectionsSetAndClearTheirListener) {
    MouseInput mouse;
    int moves = 0;
    int buttons = 0;
    {
        MouseInput::MoveListenerConnection move(&mouse,
                                                [&](const MouseInput::MoveEvent&) { ++moves; });
        MouseInput::ButtonListenerConnection button(
            &mouse, [&](const MouseInput::ButtonEvent&) { ++buttons; });
        mouse.FireMove({5, -5});
        mouse.FireButton({MouseInput::MiddleButton, true});
    }
    // Both connections ended with the block above, so neither this move nor the button release may
    // be counted.
    mouse.FireMove({5, -5});
    mouse.FireButton({MouseInput::MiddleButton, false});
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(buttons, 1);
}

TEST(MouseInputTest, ClearingWhileAnotherThreadFiresIsSafe) {
    MouseInput mouse;
    std::atomic<bool> done = false;
    std::thread firing([&] {
        while (!done) {
            mouse.FireMove({1, 1});
        }
    });
    // Raised only on the firing thread until join, so it needs no atomic.
    int moves = 0;
    for (int round = 0; round < 200; ++round) {
        MouseInput::MoveListenerConnection connection(
            &mouse, [&](const MouseInput::MoveEvent&) { ++moves; });
    }
    done = true;
    firing.join();
    const int afterClear = moves;
    mouse.FireMove({1, 1});
    EXPECT_EQ(moves, afterClear);
}

}  // namespace
