/*
 * Drives the mouse reader with real X input: xdotool moves and clicks on a virtual display, and
 * listeners add up what the reader reports. SetUp names the display, builds the reader and
 * connects both listeners. Input arrives some time after xdotool has returned, so the tests poll
 * the shared counters with Eventually before judging them.
 */
#include "platform/sdl/SDLWindowMouseInput.h"

#include "Eventually.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

// The reader on its own, without a window: the raw events come from the whole display, and
// the window's focus is played by SetFocused.
class SDLWindowMouseInputTest : public testing::Test {
protected:
    void SetUp() override {
        if (!server.IsRunning()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        // DISPLAY has to name the virtual server before the reader is built, otherwise the reader
        // would look for another display.
        setenv("DISPLAY", server.Name().c_str(), 1);
        mouse = std::make_unique<SDLWindowMouseInput>();
        ASSERT_TRUE(mouse->ReadsRawMotion());
        moving.emplace(mouse.get(), [this](const MouseInput::MoveEvent& event) {
            dx += event.dx;
            dy += event.dy;
        });
        clicking.emplace(mouse.get(), [this](const MouseInput::ButtonEvent& event) {
            ++(event.pressed ? presses : releases)[event.button];
        });
    }

    // Runs after a skipped SetUp too, when both connections are still empty and the resets do
    // nothing.
    void TearDown() override {
        clicking.reset();
        moving.reset();
    }

    void Xdotool(const std::string& arguments) {
        const std::string command = "DISPLAY=" + server.Name() + " xdotool " + arguments;
        // A failed ASSERT leaves just this helper, so the calling test goes on with its next line.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    VirtualDisplay server;
    std::unique_ptr<SDLWindowMouseInput> mouse;
    // Atomic because the listeners may write from another thread while the test polls.
    std::atomic<int> dx{0};
    std::atomic<int> dy{0};
    std::atomic<int> presses[3] = {};
    std::atomic<int> releases[3] = {};
    std::optional<MouseInput::MoveListenerConnection> moving;
    std::optional<MouseInput::ButtonListenerConnection> clicking;
};

TEST_F(SDLWindowMouseInputTest, MotionBeyondTheScreenEdgeAndButtonChangesAreReported) {
    mouse->SetFocused(true);
    // From the corner at 0, 0 the pointer cannot go further left or up, so -25, -15 can come from
    // the raw motion alone. The absolute move must add nothing to the sums.
    Xdotool("mousemove 0 0 mousemove_relative -- -25 -15");
    EXPECT_TRUE(Eventually([&] { return dx == -25 && dy == -15; })) << dx << ", " << dy;
    Xdotool("click 3 click 2");
    EXPECT_TRUE(Eventually([&] {
        return presses[MouseInput::RightButton] == 1 && releases[MouseInput::RightButton] == 1 &&
               presses[MouseInput::MiddleButton] == 1 && releases[MouseInput::MiddleButton] == 1;
    }));
    EXPECT_EQ(presses[MouseInput::LeftButton], 0);
}

TEST_F(SDLWindowMouseInputTest, NothingIsReportedWithoutTheFocus) {
    mouse->SetFocused(false);
    Xdotool("mousemove_relative 40 40 click 1");
    // Then a marker that is reported, so the unreported events have surely been read.
    mouse->SetFocused(true);
    Xdotool("mousemove_relative 3 0");
    ASSERT_TRUE(Eventually([&] { return dx != 0; }));
    // 3 rather than 43: the 40 moved without the focus was dropped, not saved up for later.
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(presses[MouseInput::LeftButton], 0);
}

// A reader that did not end would show as a test that hangs in the reset, since no input comes to
// wake it.
TEST_F(SDLWindowMouseInputTest, DestroyingTheSourceWithoutInputEndsTheReader) {
    mouse->SetFocused(true);
    clicking.reset();
    moving.reset();
    mouse.reset();
    SUCCEED();
}

}  // namespace
