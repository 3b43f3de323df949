/*
 * Registers, removes and calls key listeners under the source's one lock, so the list stays
 * unchanged while an event is delivered.
 */
#include "platform/KeyboardInput.h"

#include <utility>

KeyboardInput::KeyListenerConnection::KeyListenerConnection(KeyboardInput* source,
                                                            std::function<KeyListener> listener)
    : source(source) {
    ScopedLock hold(source->lock);
    connection.Construct(source->listeners, std::move(listener));
}

// The source must outlive the connection, because its lock is taken here.
KeyboardInput::KeyListenerConnection::~KeyListenerConnection() {
    ScopedLock hold(source->lock);
    connection.Destroy();
}

void KeyboardInput::FireKeyEvent(const KeyEvent& event) {
    ScopedLock hold(lock);
    EventDetails::Fire<KeyListener>(listeners, event);
}
