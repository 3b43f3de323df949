#pragma once

#include "foundation/Connection.h"
#include "foundation/Mutex.h"
#include "foundation/PotentialObject.h"

#include <cstdint>
#include <functional>

// A source of key presses and releases. Platform layers translate their own key identifiers
// into the codes below and call FireKeyEvent; listeners run on the firing thread.
class KeyboardInput {
public:
    // Key codes follow the rows of a keyboard; every platform maps onto these.
    enum KeyCode : std::int32_t {
        Escape = 0,
        F1,
        F2,
        F3,
        F4,
        F5,
        F6,
        F7,
        F8,
        F9,
        F10,
        F11,
        F12,
        Pause,
        Grave,
        Digit1,
        Digit2,
        Digit3,
        Digit4,
        Digit5,
        Digit6,
        Digit7,
        Digit8,
        Digit9,
        Digit0,
        Minus,
        Equals,
        Backspace,
        Tab,
        Q,
        W,
        E,
        R,
        T,
        Y,
        U,
        I,
        O,
        P,
        LeftBracket,
        RightBracket,
        Backslash,
        CapsLock,
        A,
        S,
        D,
        F,
        G,
        H,
        J,
        K,
        L,
        Semicolon,
        Apostrophe,
        Return,
        Shift,
        Z,
        X,
        C,
        V,
        B,
        N,
        M,
        Comma,
        Period,
        Slash,
        Control,
        Space,
        Left,
        Right,
        Up,
        Down,
        Insert,
        Delete,
        Home,
        End,
        PageUp,
        PageDown,
    };
    static constexpr std::int32_t KeyCount = PageDown + 1;

    struct KeyEvent {
        std::int32_t key;
        bool pressed;
    };

    using KeyListener = void(const KeyEvent&);
    using Connection = EventDetails::Connection<KeyListener>;

    // Keeps `listener` registered with `source` for as long as the connection lives.
    // Connecting and disconnecting wait for a running FireKeyEvent to finish.
    class KeyListenerConnection {
    public:
        KeyListenerConnection(KeyboardInput* source, std::function<KeyListener> listener);
        ~KeyListenerConnection();
        KeyListenerConnection(const KeyListenerConnection&) = delete;
        KeyListenerConnection& operator=(const KeyListenerConnection&) = delete;

    private:
        KeyboardInput* source;
        PotentialObject<Connection> connection;
    };

    KeyboardInput() = default;
    virtual ~KeyboardInput() = default;
    KeyboardInput(const KeyboardInput&) = delete;
    KeyboardInput& operator=(const KeyboardInput&) = delete;

    // Calls every listener in connection order while holding the source's lock, so listeners
    // must return quickly and must not connect or disconnect listeners of this source.
    void FireKeyEvent(const KeyEvent& event);

private:
    Mutex lock;
    Connection::List listeners;
};
