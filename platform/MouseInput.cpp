/*
 * Holds one callback for motion and one for buttons, both guarded by a single lock that stays held
 * during delivery. The connection classes only wrap the set and clear calls, so a second
 * connection of a kind replaces the first one's listener.
 */
#include "platform/MouseInput.h"

#include <utility>

MouseInput::MoveListenerConnection::MoveListenerConnection(MouseInput* source,
                                                           MoveListener listener)
    : source(source) {
    source->SetMoveListener(std::move(listener));
}

// With connections A and then B on one source, destroying A already silences B.
MouseInput::MoveListenerConnection::~MoveListenerConnection() {
    source->ClearMoveListener();
}

MouseInput::ButtonListenerConnection::ButtonListenerConnection(MouseInput* source,
                                                               ButtonListener listener)
    : source(source) {
    source->SetButtonListener(std::move(listener));
}

MouseInput::ButtonListenerConnection::~ButtonListenerConnection() {
    source->ClearButtonListener();
}

void MouseInput::SetMoveListener(MoveListener listener) {
    ScopedLock hold(lock);
    moveListener = std::move(listener);
}

void MouseInput::SetButtonListener(ButtonListener listener) {
    ScopedLock hold(lock);
    buttonListener = std::move(listener);
}

void MouseInput::ClearMoveListener() {
    ScopedLock hold(lock);
    moveListener = nullptr;
}

void MouseInput::ClearButtonListener() {
    ScopedLock hold(lock);
    buttonListener = nullptr;
}

void MouseInput::FireMove(const MoveEvent& event) {
    ScopedLock hold(lock);
    // Calling an empty std::function throws bad_function_call, so without a listener the event is
    // dropped.
    if (moveListener) {
        moveListener(event);
    }
}

void MouseInput::FireButton(const ButtonEvent& event) {
    ScopedLock hold(lock);
    if (buttonListener) {
        buttonListener(event);
    }
}
