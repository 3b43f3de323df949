/*
 * Listens to the inner source from construction to destruction and fires its events again as its
 * own; those that arrive while paused are dropped, not queued.
 */
#include "editor/core/PauseableMouseInput.h"

PauseableMouseInput::PauseableMouseInput(MouseInput* inner) {
    moveConnection.Construct(inner, [this](const MoveEvent& event) {
        if (!paused) {
            FireMove(event);
        }
    });
    buttonConnection.Construct(inner, [this](const ButtonEvent& event) {
        if (!paused) {
            FireButton(event);
        }
    });
}

PauseableMouseInput::~PauseableMouseInput() {
    buttonConnection.Destroy();
    moveConnection.Destroy();
}
