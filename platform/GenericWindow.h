#pragma once

#include "foundation/Connection.h"
#include "foundation/Mutex.h"
#include "foundation/PotentialObject.h"

#include <functional>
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

    // Keeps `listener` registered for as long as the connection lives. Listeners run on the
    // window thread when the user asks to close the window; the window stays open, closing
    // it is the owner's decision. Connecting and disconnecting wait for a running
    // notification to finish, so a listener never runs after its connection has gone.
    class CloseListenerConnection {
    public:
        CloseListenerConnection(GenericWindow* window, std::function<CloseListener> listener);
        ~CloseListenerConnection();
        CloseListenerConnection(const CloseListenerConnection&) = delete;
        CloseListenerConnection& operator=(const CloseListenerConnection&) = delete;

    private:
        GenericWindow* window;
        PotentialObject<CloseConnection> connection;
    };

    GenericWindow() = default;
    virtual ~GenericWindow() = default;
    GenericWindow(const GenericWindow&) = delete;
    GenericWindow& operator=(const GenericWindow&) = delete;

    virtual GraphicsContext* GetGraphicsContext() = 0;
    virtual KeyboardInput* GetKeyboardInput() = 0;
    virtual MouseInput* GetMouseInput() = 0;
    virtual float GetWidth() = 0;
    virtual float GetHeight() = 0;

protected:
    // Calls every close listener in list order; an empty listener throws bad_function_call.
    void NotifyClose() {
        ScopedLock hold(closeLock);
        for (const CloseConnection* connection : closeListeners) {
            (*connection)();
        }
    }

private:
    // Guards closeListeners and is held while they run: the user may close the window while
    // another thread connects or disconnects a listener.
    Mutex closeLock;
    CloseConnection::List closeListeners;
};

inline GenericWindow::CloseListenerConnection::CloseListenerConnection(
    GenericWindow* window, std::function<CloseListener> listener)
    : window(window) {
    ScopedLock hold(window->closeLock);
    connection.Construct(window->closeListeners, std::move(listener));
}

inline GenericWindow::CloseListenerConnection::~CloseListenerConnection() {
    ScopedLock hold(window->closeLock);
    connection.Destroy();
}
