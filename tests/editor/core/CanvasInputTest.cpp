/*
 * Feeds made-up key codes, positions and sizes straight into the canvas input classes and compares
 * the events they fire, so no window is needed. The fixtures connect listeners that record each
 * event in a vector, and the tests read those vectors. A further test puts a pauseable gate
 * between a mouse source and its listeners, and the last checks the smallest viewport size.
 */
#include "editor/core/CanvasKeyboardInput.h"
#include "editor/core/CanvasMouseInput.h"
#include "editor/core/PauseableMouseInput.h"
#include "editor/core/ViewportSize.h"
#include "editor/core/WxKeyCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using KeyEvent = KeyboardInput::KeyEvent;

class CanvasKeyboardInputTest : public testing::Test {
protected:
    CanvasKeyboardInput keyboard;
    std::vector<std::pair<int, bool>> events;
    // Declared after the source and the vector it writes to, so the connection is destroyed before
    // either of them.
    KeyboardInput::KeyListenerConnection listener{
        &keyboard, [this](const KeyEvent& e) { events.emplace_back(e.key, e.pressed); }};
};

TEST_F(CanvasKeyboardInputTest, AutoRepeatIsSwallowedAndTheReleaseFiresOnce) {
    for (int repeat = 0; repeat < 5; ++repeat) {
        keyboard.OnKeyDown('W');
    }
    keyboard.OnKeyUp('W');
    keyboard.OnKeyDown('W');
    // Five downs, one up and one down leave three events: the repeats vanish, and the release
    // makes the key ready to fire again.
    const std::vector<std::pair<int, bool>> expected = {
        {KeyboardInput::W, true}, {KeyboardInput::W, false}, {KeyboardInput::W, true}};
    EXPECT_EQ(events, expected);
}

TEST_F(CanvasKeyboardInputTest, KeysWithoutAnEngineIdentifierFireNothing) {
    keyboard.OnKeyDown('!');
    keyboard.OnKeyUp('!');
    keyboard.OnKeyDown(WxKeyCodes::f12 + 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(CanvasKeyboardInputTest, LosingTheFocusReleasesEveryHeldKeyOnce) {
    keyboard.OnKeyDown('W');
    keyboard.OnKeyDown('A');
    keyboard.OnKeyDown('S');
    keyboard.OnKeyUp('S');
    events.clear();

    keyboard.OnFocusLost();
    std::vector<std::pair<int, bool>> released = events;
    std::sort(released.begin(), released.end());
    // The order of the releases is left open, so they are compared sorted; W stands first because
    // its engine identifier is the smaller one. S was released before the loss and must not
    // appear.
    const std::vector<std::pair<int, bool>> expected = {{KeyboardInput::W, false},
                                                        {KeyboardInput::A, false}};
    EXPECT_EQ(released, expected);

    // Nothing is held any more: a second loss releases nothing, and a new press fires again.
    events.clear();
    keyboard.OnFocusLost();
    EXPECT_TRUE(events.empty());
    keyboard.OnKeyDown('W');
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].second);
}

class CanvasMouseInputTest : public testing::Test {
protected:
    CanvasMouseInput mouse;
    std::vector<MouseInput::MoveEvent> moves;
    std::vector<MouseInput::ButtonEvent> buttons;
    MouseInput::MoveListenerConnection moveListener{
        &mouse, [this](const MouseInput::MoveEvent& e) { moves.push_back(e); }};
    MouseInput::ButtonListenerConnection buttonListener{
        &mouse, [this](const MouseInput::ButtonEvent& e) { buttons.push_back(e); }};
};

TEST_F(CanvasMouseInputTest, TheFirstMotionOnlyRecordsThenDifferencesFire) {
    // Positions left of and above a capturing canvas are negative, -1 among them.
    mouse.OnMotion(-1, -1);
    EXPECT_TRUE(moves.empty());
    mouse.OnMotion(10, -4);
    mouse.OnMotion(7, -4);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].dx, 11);
    EXPECT_EQ(moves[0].dy, -3);
    EXPECT_EQ(moves[1].dx, -3);
    EXPECT_EQ(moves[1].dy, 0);
}

TEST_F(CanvasMouseInputTest, ButtonsAreReportedAsTheEngineNumbersThem) {
    mouse.OnButton(MouseInput::LeftButton, true);
    // A release without a press before it is passed on, unlike the keyboard's repeats, which are
    // filtered.
    mouse.OnButton(MouseInput::RightButton, false);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].button, 0);
    EXPECT_TRUE(buttons[0].pressed);
    EXPECT_EQ(buttons[1].button, 1);
    EXPECT_FALSE(buttons[1].pressed);
}

TEST(PauseableMouseInputTest, PausedEventsAreDroppedAndForwardingResumesWithTheNextEvent) {
    CanvasMouseInput inner;
    std::vector<int> moved;
    std::vector<bool> pressed;
    {
        PauseableMouseInput gate(&inner);
        MouseInput::MoveListenerConnection moves(
            &gate, [&](const MouseInput::MoveEvent& e) { moved.push_back(e.dx); });
        MouseInput::ButtonListenerConnection presses(
            &gate, [&](const MouseInput::ButtonEvent& e) { pressed.push_back(e.pressed); });

        inner.OnMotion(0, 0);
        inner.OnMotion(1, 0);
        gate.SetPaused(true);
        inner.OnMotion(3, 0);
        inner.OnButton(MouseInput::LeftButton, true);
        gate.SetPaused(false);
        // The inner source went on tracking during the pause, so this step is 7 - 3 = 4 and not 7
        // - 1 = 6: there is no jump on resuming.
        inner.OnMotion(7, 0);
        inner.OnButton(MouseInput::LeftButton, false);
    }
    // The gate's connections to the inner source are gone with it.
    inner.OnMotion(20, 0);
    EXPECT_EQ(moved, (std::vector<int>{1, 4}));
    // The press fell into the pause, so listeners may see a release whose press they never got.
    EXPECT_EQ(pressed, (std::vector<bool>{false}));
}

TEST(ViewportSizeTest, AnEmptyCanvasStillHasOnePixelEachWay) {
    const struct {
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {{800, 600, 800, 600}, {800, 0, 800, 1}, {0, 0, 1, 1}, {-5, 3, 1, 3}};
    for (const auto& c : cases) {
        const ViewportSize size = ViewportSize::OfClientArea(c.width, c.height);
        EXPECT_EQ(size.width, c.expectedWidth);
        EXPECT_EQ(size.height, c.expectedHeight);
        // Width over height is the kind of ratio a zero height would make infinite, or not a
        // number at 0 by 0.
        EXPECT_TRUE(std::isfinite(static_cast<float>(size.width) / size.height));
    }
}

}  // namespace
