#pragma once

#include "foundation/Mutex.h"

#include <cstdint>
#include <functional>

// A source of relative mouse motion and button changes, with at most one listener of each
// kind. Platform layers call FireMove and FireButton; listeners run on the firing thread.
class MouseInput {
public:
    // Relative motion since the previous report, in device units: x to the right, y downwards.
    struct MoveEvent {
        std::int32_t dx;
        std::int32_t dy;
    };

    enum Button : std::int32_t { LeftButton = 0, RightButton = 1, MiddleButton = 2 };

    struct ButtonEvent {
        std::int32_t button;
        bool pressed;
    };

    using MoveListener = std::function<void(const MoveEvent&)>;
    using ButtonListener = std::function<void(const ButtonEvent&)>;

    // Sets the source's move listener for as long as the connection lives; destruction clears
    // the listener, whichever one is set by then.
    class MoveListenerConnection {
    public:
        MoveListenerConnection(MouseInput* source, MoveListener listener);
        ~MoveListenerConnection();
        MoveListenerConnection(const MoveListenerConnection&) = delete;
        MoveListenerConnection& operator=(const MoveListenerConnection&) = delete;

    private:
        MouseInput* source;
    };

    class ButtonListenerConnection {
    public:
        ButtonListenerConnection(MouseInput* source, ButtonListener listener);
        ~ButtonListenerConnection();
        ButtonListenerConnection(const ButtonListenerConnection&) = delete;
        ButtonListenerConnection& operator=(const ButtonListenerConnection&) = delete;

    private:
        MouseInput* source;
    };

    MouseInput() = default;
    virtual ~MouseInput() = default;
    MouseInput(const MouseInput&) = delete;
    MouseInput& operator=(const MouseInput&) = delete;

    // Setting or clearing a listener waits for a running listener call to finish.
    void SetMoveListener(MoveListener listener);
    void SetButtonListener(ButtonListener listener);
    void ClearMoveListener();
    void ClearButtonListener();

    // Calls the listener of that kind, if any, while holding the source's lock: listeners must
    // return quickly and must not change this source's listeners.
    void FireMove(const MoveEvent& event);
    void FireButton(const ButtonEvent& event);

private:
    Mutex lock;
    MoveListener moveListener;
    ButtonListener buttonListener;
};
