#pragma once

#include "foundation/Connection.h"

#include <utility>

class GraphicsContext;
class KeyboardInput;
class MouseInput;

// The explorer's top-level window as the rest of the program sees it: where its drawing goes,
// where its input comes from, and who hears that the user asked to close it.
class GenericWindow {
public:
    using CloseListener = void();
    using CloseConnection = EventDetails::Connection<CloseListener>;

    GenericWindow() = default;
    virtual ~GenericWindow() = default;
    GenericWindow(const GenericWindow&) = delete;
    GenericWindow& operator=(const GenericWindow&) = delete;

    virtual GraphicsContext* GetGraphicsContext() = 0;
    virtual KeyboardInput* GetKeyboardInput() = 0;
    virtual MouseInput* GetMouseInput() = 0;
    // The last pointer position seen over the window, in client coordinates.
    virtual std::pair<int, int> GetMousePosition() = 0;
    virtual float GetWidth() = 0;
    virtual float GetHeight() = 0;

    // Listeners run on the window thread when the user asks to close the window; the window
    // stays open, closing it is the owner's decision. The list has no mutex: connect before
    // the user can close the window and disconnect before destroying it.
    CloseConnection::List closeListeners;

protected:
    // Calls every close listener in list order; an empty listener throws bad_function_call.
    void NotifyClose() {
        for (const CloseConnection* connection : closeListeners) {
            (*connection)();
        }
    }
};
