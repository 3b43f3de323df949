/*
 * Feeds a canvas's key presses, key releases and loss of focus to CanvasKeyboardInput, keys as
 * toolkit key codes. The constructor pushes an EventHandler onto the canvas, so it sees these
 * events before the canvas does, and the destructor takes it off again. Exceptions from the input
 * stop at ErrorWall.
 */
#include "editor/wx/wxWidgetKeyboardInput.h"

#include "editor/core/WxKeyCodes.h"
#include "editor/wx/ErrorWall.h"

#include <wx/defs.h>
#include <wx/event.h>
#include <wx/window.h>

static_assert(WxKeyCodes::back == WXK_BACK && WxKeyCodes::tab == WXK_TAB &&
              WxKeyCodes::returnKey == WXK_RETURN && WxKeyCodes::escape == WXK_ESCAPE &&
              WxKeyCodes::space == WXK_SPACE && WxKeyCodes::deleteKey == WXK_DELETE);
static_assert(WxKeyCodes::shift == WXK_SHIFT && WxKeyCodes::control == WXK_CONTROL &&
              WxKeyCodes::pause == WXK_PAUSE && WxKeyCodes::capital == WXK_CAPITAL);
static_assert(WxKeyCodes::end == WXK_END && WxKeyCodes::home == WXK_HOME &&
              WxKeyCodes::left == WXK_LEFT && WxKeyCodes::up == WXK_UP &&
              WxKeyCodes::right == WXK_RIGHT && WxKeyCodes::down == WXK_DOWN &&
              WxKeyCodes::insert == WXK_INSERT);
// For the function keys only the two ends are compared: F1 to F12 are consecutive, 340 + 11 = 351.
static_assert(WxKeyCodes::f1 == WXK_F1 && WxKeyCodes::f12 == WXK_F12 &&
              WxKeyCodes::pageUp == WXK_PAGEUP && WxKeyCodes::pageDown == WXK_PAGEDOWN);

class wxWidgetKeyboardInput::EventHandler : public wxEvtHandler {
public:
    EventHandler(CanvasKeyboardInput& input, wxWindow* canvas) : input(input), canvas(canvas) {
        Bind(wxEVT_KEY_DOWN, &EventHandler::OnKeyDown, this);
        Bind(wxEVT_KEY_UP, &EventHandler::OnKeyUp, this);
        Bind(wxEVT_KILL_FOCUS, &EventHandler::OnKillFocus, this);
    }

private:
    // Every event goes on to the canvas and its other handlers as well.
    void OnKeyDown(wxKeyEvent& event) {
        event.Skip();
        ErrorWall::Run(canvas, [&] { input.OnKeyDown(event.GetKeyCode()); });
    }

    void OnKeyUp(wxKeyEvent& event) {
        event.Skip();
        ErrorWall::Run(canvas, [&] { input.OnKeyUp(event.GetKeyCode()); });
    }

    // A key released after the focus has moved is reported to another window, so the input must
    // learn here that its held keys may get no key-up.
    void OnKillFocus(wxFocusEvent& event) {
        event.Skip();
        ErrorWall::Run(canvas, [&] { input.OnFocusLost(); });
    }

    CanvasKeyboardInput& input;
    wxWindow* canvas;
};

wxWidgetKeyboardInput::wxWidgetKeyboardInput(wxWindow* canvas)
    : canvas(canvas), handler(std::make_unique<EventHandler>(*this, canvas)) {
    // The canvas gets a raw pointer; ownership stays with `handler`.
    canvas->PushEventHandler(handler.get());
}

wxWidgetKeyboardInput::~wxWidgetKeyboardInput() {
    // RemoveEventHandler unlinks without deleting and finds the handler even if others were pushed
    // above it. The unique_ptr deletes it after this body.
    canvas->RemoveEventHandler(handler.get());
}
