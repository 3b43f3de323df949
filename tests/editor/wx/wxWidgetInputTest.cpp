/*
 * Sends made-up toolkit events to a plain window and compares what the engine's listeners get with
 * what the window itself still sees. Each adapter puts an event handler in front of the window's
 * own and takes it off again when destroyed. Events therefore have to enter at the top of the
 * handler chain, and the tests end the adapter's scope before they check that the chain is back to
 * the window alone.
 */
#include "GuiTest.h"

#include "editor/wx/wxWidgetKeyboardInput.h"
#include "editor/wx/wxWidgetMouseInput.h"

#include <wx/window.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using Events = std::vector<std::pair<int, bool>>;

// Adapters on a plain window, fed with the events the toolkit would deliver to it.
class wxWidgetInputTest : public GuiTest {
protected:
    wxWidgetInputTest() : canvas(new wxWindow(frame, wxID_ANY)) {
        // Records what gets past the adapter. Skip lets the event go on to the window's default
        // handling.
        canvas->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            canvasSaw.push_back(e.GetKeyCode());
            e.Skip();
        });
        canvas->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            // Marks a left press; no key code sent by these tests is negative.
            canvasSaw.push_back(-1);
            e.Skip();
        });
    }

    void Send(wxEvent& event) {
        event.SetEventObject(canvas);
        // GetEventHandler gives the first handler of the chain. Calling ProcessEvent on the canvas
        // itself would bypass an adapter in front of it.
        canvas->GetEventHandler()->ProcessEvent(event);
    }

    void Key(wxEventType type, int code) {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        Send(event);
    }

    void Mouse(wxEventType type, int x = 0, int y = 0) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        Send(event);
    }

    wxWindow* canvas;
    std::vector<int> canvasSaw;
};

TEST_F(wxWidgetInputTest, KeysReachTheListenersAndTheCanvasAndFocusLossReleasesThem) {
    // Declared outside the block because the listener writes to it until the block ends. Inside,
    // the connection is declared after the adapter and so goes first.
    Events keys;
    {
        wxWidgetKeyboardInput keyboard(canvas);
        KeyboardInput::KeyListenerConnection listener(
            &keyboard,
            [&](const KeyboardInput::KeyEvent& e) { keys.emplace_back(e.key, e.pressed); });
        Key(wxEVT_KEY_DOWN, 'W');
        // A repeated press, as a held key sends it: the listener hears of W once, while the canvas
        // gets both events.
        Key(wxEVT_KEY_DOWN, 'W');
        Key(wxEVT_KEY_DOWN, 'D');
        Key(wxEVT_KEY_UP, 'D');
        // D is already up and W still down, so losing the focus has to release W and nothing else.
        wxFocusEvent lost(wxEVT_KILL_FOCUS);
        Send(lost);
    }
    EXPECT_EQ(keys, (Events{{KeyboardInput::W, true},
                            {KeyboardInput::D, true},
                            {KeyboardInput::D, false},
                            {KeyboardInput::W, false}}));
    EXPECT_EQ(canvasSaw, (std::vector<int>{'W', 'W', 'D'}));
    // The adapter took its handler off the canvas when it went.
    EXPECT_EQ(canvas->GetEventHandler(), canvas);
}

TEST_F(wxWidgetInputTest, MotionIsRelativeAndTheRightButtonIsTheEnginesRightButton) {
    std::vector<std::pair<int, int>> moves;
    Events buttons;
    {
        wxWidgetMouseInput mouse(canvas);
        MouseInput::MoveListenerConnection moveListener(
            &mouse, [&](const MouseInput::MoveEvent& e) { moves.emplace_back(e.dx, e.dy); });
        MouseInput::ButtonListenerConnection buttonListener(
            &mouse,
            [&](const MouseInput::ButtonEvent& e) { buttons.emplace_back(e.button, e.pressed); });
        // The first position has no predecessor and gives no move; the second gives (14 - 10, 7 -
        // 10) = (4, -3).
        Mouse(wxEVT_MOTION, 10, 10);
        Mouse(wxEVT_MOTION, 14, 7);
        Mouse(wxEVT_LEFT_DOWN);
        Mouse(wxEVT_LEFT_UP);
        Mouse(wxEVT_RIGHT_DOWN);
        Mouse(wxEVT_RIGHT_UP);
        // The middle button has no counterpart among the expected events, so the listeners must
        // not hear of it.
        Mouse(wxEVT_MIDDLE_DOWN);
    }
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{4, -3}}));
    EXPECT_EQ(buttons, (Events{{MouseInput::LeftButton, true},
                               {MouseInput::LeftButton, false},
                               {MouseInput::RightButton, true},
                               {MouseInput::RightButton, false}}));
    // Pins the number behind the name, which the comparison by name above would not notice
    // changing.
    EXPECT_EQ(buttons[2].first, 1);
    EXPECT_EQ(canvasSaw, (std::vector<int>{-1}));
    EXPECT_EQ(canvas->GetEventHandler(), canvas);
}

TEST_F(wxWidgetInputTest, AListenerThatThrowsIsShownAndTheEventStillReachesTheCanvas) {
    wxWidgetKeyboardInput keyboard(canvas);
    KeyboardInput::KeyListenerConnection listener(&keyboard, [](const KeyboardInput::KeyEvent&) {
        throw std::runtime_error("listener failed");
    });
    // The macro answers the message box, which would otherwise wait for a user, and fails if the
    // expected one does not appear. The exception has to be caught in the adapter, or the event
    // would not go on to the canvas.
    wxTEST_DIALOG(Key(wxEVT_KEY_DOWN, 'W'), ExpectMessage("listener failed", "Error"));
    EXPECT_EQ(canvasSaw, (std::vector<int>{'W'}));
}

}  // namespace
