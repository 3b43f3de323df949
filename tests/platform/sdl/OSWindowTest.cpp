/*
 * Runs the real window against a private X server and checks it from outside, through a second
 * connection to that server. The fixture starts the server and points DISPLAY at it before a test
 * makes its window; xdotool then plays the user's keys and mouse, while XClient finds the window
 * and reads its size, title, icon and pixels. Requests and events take effect some time after the
 * call that causes them, so the tests poll with Eventually before they compare. What listeners
 * count is kept in atomics, since it is polled while the callbacks may be running.
 */
#include "platform/sdl/OSWindow.h"

#include "BusyLoops.h"
#include "Eventually.h"
#include "VirtualDisplay.h"
#include "XClient.h"
#include "platform/KeyboardInput.h"
#include "platform/MouseInput.h"
#include "platform/sdl/SDLWindowMouseInput.h"
#include "rendering/GraphicsContext.h"
#include "rendering/GraphicsFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using Window = XClient::Window;

// The full-screen tests can tell the two states apart only while this size differs from the
// virtual screen's.
constexpr int windowWidth = 1024;
constexpr int windowHeight = 768;

// The smallest PNG picture: one opaque red pixel.
std::string OnePixelPng() {
    // A complete file, checksums included, so that a decoder accepts it. Changing any byte inside
    // a chunk would invalidate that chunk's checksum.
    const unsigned char bytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9, 0xfe, 0x92,
        0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed because the data contains zero bytes, at which a plain C string would
    // end.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Goes through the shell, which splits the arguments and sets DISPLAY for this one command.
// Several xdotool actions can be chained in one string, and the call returns when the last of them
// has finished.
int RunXdotool(const std::string& display, const std::string& arguments) {
    return std::system(("DISPLAY=" + display + " xdotool " + arguments).c_str());
}

// Google Test makes a new fixture for each test, so every test has a server of its own and no
// windows or focus left from the one before.
class OSWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (!server.IsRunning()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        // Has to come before a test makes its OSWindow, which is given no display name and finds
        // the server through the environment. An earlier test's value is overwritten.
        setenv("DISPLAY", server.Name().c_str(), 1);
        client = std::make_unique<XClient>(server.Name());
        ASSERT_TRUE(client->IsConnected());
    }

    // Declared before the client so that it is destroyed after it: the connection closes while its
    // server is still running.
    VirtualDisplay server;
    std::unique_ptr<XClient> client;
};

// Sizes are compared with the window and with its graphics context separately, as each reports its
// own: the window in floats, the context in whole numbers.
TEST_F(OSWindowTest, ReturnsWithContextAndSourcesAndShowsTheTitledWindow) {
    OSWindow window("Vantorel", windowWidth, windowHeight);
    window.Show();
    ASSERT_NE(window.GetGraphicsContext(), nullptr);
    EXPECT_NE(window.GetKeyboardInput(), nullptr);
    EXPECT_NE(window.GetMouseInput(), nullptr);
    EXPECT_EQ(window.GetWidth(), 1024.0f);
    EXPECT_EQ(window.GetHeight(), 768.0f);
    EXPECT_EQ(window.GetGraphicsContext()->GetWidth(), windowWidth);
    EXPECT_EQ(window.GetGraphicsContext()->GetHeight(), windowHeight);
    EXPECT_FALSE(window.IsFullScreen());
    const Window mapped = client->WaitForWindow("Vantorel");
    // Zero stands for no window found. Every test stops here in that case, since the calls that
    // follow need a real window.
    ASSERT_NE(mapped, 0u);
    EXPECT_TRUE(client->WaitForSize(mapped, windowWidth, windowHeight));
}

// A notice is read where the user looks, from any thread, and gives the title back after a
// few seconds; the icon given is the one the desktop shows, and a damaged one leaves none.
TEST_F(OSWindowTest, ANoticeShowsInTheTitleUntilItEndsAndTheIconIsTheOneGiven) {
    // Begins with the genuine eight-byte PNG signature, so a check of the signature alone would
    // let it through and the failure has to be noticed while decoding.
    const std::string damaged = "\x89PNG\r\n\x1a\n not a picture";
    {
        OSWindow window("Damaged", 320, 240, damaged);
        window.Show();
        const Window mapped = client->WaitForWindow("Damaged");
        ASSERT_NE(mapped, 0u);
        // A width of 0 means that the window has no icon; the window itself must still have
        // appeared.
        EXPECT_EQ(client->IconSize(mapped).width, 0);
    }
    OSWindow window("Vantorel", windowWidth, windowHeight, OnePixelPng());
    window.Show();
    const Window mapped = client->WaitForWindow("Vantorel");
    ASSERT_NE(mapped, 0u);
    EXPECT_EQ(client->IconSize(mapped).width, 1);
    EXPECT_EQ(client->IconSize(mapped).height, 1);

    // Joining at once means the call has returned before the next notice is given, so the two
    // cannot arrive in the wrong order.
    std::thread([&window] { window.ShowNotice("Screenshot saved to /tmp/a.png"); }).join();
    ASSERT_TRUE(Eventually(
        [&] { return client->Title(mapped) == "Vantorel - Screenshot saved to /tmp/a.png"; }));
    // Given while the first notice may still be showing. The expected title holds only the newer
    // text, so a notice replaces the one before it and is not added to it.
    window.ShowNotice("Screenshot not saved: disk full");
    ASSERT_TRUE(Eventually(
        [&] { return client->Title(mapped) == "Vantorel - Screenshot not saved: disk full"; }));
    // Polls for up to 20 seconds, the default of Eventually, so the notice has to end within that
    // time.
    EXPECT_TRUE(Eventually([&] { return client->Title(mapped) == "Vantorel"; }));
}

TEST_F(OSWindowTest, FullScreenCoversTheScreenOnceAndLeavingRestoresTheRequestedSize) {
    OSWindow window("Vantorel", windowWidth, windowHeight);
    window.Show();
    const Window mapped = client->WaitForWindow("Vantorel");
    ASSERT_NE(mapped, 0u);

    window.SetFullScreen(true);
    // Waits for the change to finish, so that the second request meets a window that already fills
    // the screen.
    ASSERT_TRUE(Eventually([&] { return window.IsFullScreen(); }));
    // The repeated request must change nothing. If it took the current size as the one to go back
    // to, leaving would restore the screen's size and the checks for 1024 x 768 below would fail.
    window.SetFullScreen(true);
    EXPECT_TRUE(
        client->WaitForSize(mapped, VirtualDisplay::screenWidth, VirtualDisplay::screenHeight));
    EXPECT_EQ(window.GetGraphicsContext()->GetWidth(), VirtualDisplay::screenWidth);
    EXPECT_EQ(window.GetGraphicsContext()->GetHeight(), VirtualDisplay::screenHeight);

    window.SetFullScreen(false);
    // The flag is awaited first and the size after it, because the X server may report the new
    // size later than the window reports its state.
    ASSERT_TRUE(Eventually([&] { return !window.IsFullScreen(); }));
    EXPECT_TRUE(client->WaitForSize(mapped, windowWidth, windowHeight));
    EXPECT_EQ(window.GetWidth(), 1024.0f);
    EXPECT_EQ(window.GetGraphicsContext()->GetHeight(), windowHeight);
}

TEST_F(OSWindowTest, LosingTheFocusLeavesFullScreen) {
    OSWindow window("Vantorel", windowWidth, windowHeight);
    window.Show();
    const Window mapped = client->WaitForWindow("Vantorel");
    ASSERT_NE(mapped, 0u);
    // The window has to hold the focus before it can lose it. With --sync xdotool waits until the
    // focus has really moved.
    RunXdotool(server.Name(), "windowfocus --sync " + std::to_string(mapped));
    window.SetFullScreen(true);
    ASSERT_TRUE(
        client->WaitForSize(mapped, VirtualDisplay::screenWidth, VirtualDisplay::screenHeight));

    // Another window takes the focus, as when the user switches to a different program. Nothing
    // here calls SetFullScreen(false), so the window must leave full screen by itself.
    client->FocusNewWindow();
    EXPECT_TRUE(Eventually([&] { return !window.IsFullScreen(); }));
    EXPECT_TRUE(client->WaitForSize(mapped, windowWidth, windowHeight));
    EXPECT_EQ(window.GetGraphicsContext()->GetWidth(), windowWidth);
}

TEST_F(OSWindowTest, CloseRequestCallsEveryListenerOnceAndLeavesTheWindowOpen) {
    OSWindow window("Vantorel", windowWidth, windowHeight);
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    // The connections are declared after the window and the counters, so they are destroyed first
    // and no listener outlives what it uses.
    GenericWindow::CloseListenerConnection one(&window, [&] { ++first; });
    GenericWindow::CloseListenerConnection two(&window, [&] { ++second; });
    window.Show();
    const Window mapped = client->WaitForWindow("Vantorel");
    ASSERT_NE(mapped, 0u);

    client->RequestClose(mapped);
    ASSERT_TRUE(Eventually([&] { return first == 1 && second == 1; }));
    // Eventually returns as soon as both counters are 1. The pause leaves time for a wrong second
    // call to arrive before they are compared again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // The same window is still found: a close request only informs the listeners, and what happens
    // next is up to them.
    EXPECT_EQ(client->FindWindow("Vantorel"), mapped);
}

// Nothing can reach a window that is not on screen, so listeners connected before Show hear
// even a request sent the moment it appears, however busy the machine is.
TEST_F(OSWindowTest, TheWindowAppearsOnlyWhenShownAndAnImmediateCloseRequestIsHeard) {
    // Declared first, so that the processor stays busy until the window has been destroyed too.
    const BusyLoops load(2);
    std::atomic<int> closeRequests{0};
    {
        OSWindow window("Vantorel", windowWidth, windowHeight);
        // Leaves a window that was shown too early the time to appear; without the pause the check
        // below could pass just because the server had not got to it yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(client->FindWindow("Vantorel"), 0u);
        // Connected after the wait but before Show, which is the order a program needs in order to
        // miss no request.
        GenericWindow::CloseListenerConnection listening(&window, [&] { ++closeRequests; });
        window.Show();
        const Window mapped = client->WaitForWindow("Vantorel");
        EXPECT_NE(mapped, 0u);
        client->RequestClose(mapped);
        EXPECT_TRUE(Eventually([&] { return closeRequests == 1; }));
    }
}

// While a key is held the X server sends further key events for it. The listener must hear one
// press and one release all the same.
TEST_F(OSWindowTest, KeysReachTheKeyboardSourceWithoutRepeats) {
    OSWindow window("Vantorel", windowWidth, windowHeight);
    window.Show();
    std::atomic<int> presses{0};
    std::atomic<int> releases{0};
    KeyboardInput::KeyListenerConnection listening(window.GetKeyboardInput(),
                                                   [&](const KeyboardInput::KeyEvent& event) {
                                                       if (event.key == KeyboardInput::W) {
                                                           // The conditional picks one of the two counters
                                                           // itself, not a copy of its value, so the increment
                                                           // reaches the chosen atomic.
                                                           ++(event.pressed ? presses : releases);
                                                       }
                                                   });
    const Window mapped = client->WaitForWindow("Vantorel");
    ASSERT_NE(mapped, 0u);
    RunXdotool(server.Name(), "windowfocus --sync " + std::to_string(mapped));
    // Held long enough for the X server's auto-repeat to start.
    RunXdotool(server.Name(), "keydown w sleep 0.8 keyup w");
    // The release comes last, so once it has been heard any repeated presses have been counted
    // already and the comparison below is final.
    ASSERT_TRUE(Eventually([&] { return releases == 1; }));
    EXPECT_EQ(presses, 1);
}

TEST_F(OSWindowTest, MouseMotionGoesOnAtTheScreenEdgeWhileFocused) {
    OSWindow window("Vantorel", windowWidth, windowHeight);
    window.Show();
    std::atomic<int> dx{0};
    std::atomic<int> dy{0};
    std::atomic<int> leftPresses{0};
    MouseInput::MoveListenerConnection moving(window.GetMouseInput(),
                                              [&](const MouseInput::MoveEvent& event) {
                                                  // Sums the movements, as one xdotool motion may be
                                                  // delivered in several events.
                                                  dx += event.dx;
                                                  dy += event.dy;
                                              });
    MouseInput::ButtonListenerConnection clicking(
        window.GetMouseInput(), [&](const MouseInput::ButtonEvent& event) {
            if (event.button == MouseInput::LeftButton && event.pressed) {
                ++leftPresses;
            }
        });
    const Window mapped = client->WaitForWindow("Vantorel");
    ASSERT_NE(mapped, 0u);
    // Puts the pointer in the top left corner, where it cannot go further up or left, and then
    // gives the window the focus.
    RunXdotool(server.Name(), "mousemove 0 0 windowfocus --sync " + std::to_string(mapped));
    // The focus reaches the mouse source through the window thread a moment later.
    ASSERT_TRUE(Eventually([&] {
        // Each poll sends a new motion, since one sent before the focus has arrived may go unheard
        // and would never be repeated.
        RunXdotool(server.Name(), "mousemove_relative -- -10 -10 sleep 0.1");
        return dx <= -10;
    }));
    // Motions from the polling above may still be on their way. They have to arrive before the
    // sums are reset, or they would be added to the exact -40 and -30 expected below.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    dx = 0;
    dy = 0;
    // The pointer already sits in the screen's corner: only raw motion still moves.
    RunXdotool(server.Name(), "mousemove_relative -- -40 -30 click 1");
    // Compares exactly, so lost, doubled or scaled motion fails as well. The values are printed
    // because the three conditions share one result.
    EXPECT_TRUE(Eventually([&] { return dx == -40 && dy == -30 && leftPresses == 1; }))
        << dx << ", " << dy << ", " << leftPresses;
}

TEST_F(OSWindowTest, FramesAreDrawnPresentedAndCapturedAsPng) {
    OSWindow window("Vantorel", windowWidth, windowHeight);
    window.Show();
    const Window mapped = client->WaitForWindow("Vantorel");
    ASSERT_NE(mapped, 0u);
    // The process number keeps test runs that go on at the same time from writing to the same
    // picture.
    const std::filesystem::path picture = std::filesystem::temp_directory_path() /
                                          ("vantorel-capture-" + std::to_string(getpid()) + ".png");
    std::atomic<bool> captured{false};
    // An empty message means success, so the text starts as something else: a callback that passed
    // nothing on could not be mistaken for one.
    std::string error = "not called";
    // Asked for before anything is drawn, so that the first frame is the one captured. The
    // callback stores the message before it sets the flag, and the test reads the message only
    // after seeing the flag, so the plain string needs no lock.
    window.Capture(1, picture.string(), [&](const std::string& message) {
        error = message;
        captured = true;
    });
    {
        GraphicsFrame frame(16, 16);
        // The frame is given nothing but this colour to show, so any pixel of the window will do
        // for the check at the end.
        frame.SetClearColour({1.0f, 0.0f, 0.0f});
        window.GetGraphicsContext()->RenderFrame(&frame, Matrix4::Identity());
    }
    ASSERT_TRUE(Eventually([&] { return captured.load(); }));
    EXPECT_EQ(error, "");
    EXPECT_EQ(window.FramesDrawn(), 1u);
    EXPECT_GT(std::filesystem::file_size(picture), 0u);
    std::filesystem::remove(picture);
    // Read back through the X server, which shows that the frame reached the screen and not only
    // the picture file.
    const std::vector<std::uint32_t> pixels = client->Pixels(mapped);
    ASSERT_FALSE(pixels.empty());
    // Full red with no green or blue, {1, 0, 0}, is 0xFF0000 in a pixel of eight bits per colour.
    EXPECT_EQ(pixels[pixels.size() / 2], 0xFF0000u);
}

TEST_F(OSWindowTest, ACaptureThatCannotBeWrittenSaysWhy) {
    OSWindow window("Vantorel", windowWidth, windowHeight);
    window.Show();
    std::atomic<bool> captured{false};
    std::string error;
    // The folder does not exist, so the picture cannot be created. The callback must still be
    // called, or the wait below would run out.
    window.Capture(1, "/nonexistent-folder/picture.png", [&](const std::string& message) {
        error = message;
        captured = true;
    });
    {
        GraphicsFrame frame(16, 16);
        // A capture waits for a frame, so one has to be drawn even though the picture cannot be
        // saved. Its content does not matter here.
        window.GetGraphicsContext()->RenderFrame(&frame, Matrix4::Identity());
    }
    ASSERT_TRUE(Eventually([&] { return captured.load(); }));
    // Looks only for the path, which leaves the wording of the reason free. The message starts
    // empty, so a callback without a text fails here.
    EXPECT_NE(error.find("/nonexistent-folder/picture.png"), std::string::npos) << error;
}

}  // namespace
