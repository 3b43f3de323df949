#pragma once

#include "foundation/PotentialObject.h"
#include "platform/MouseInput.h"

// A mouse source that passes on another source's events unless paused: the preview's gate,
// open only while the left button is held on its canvas.
class PauseableMouseInput : public MouseInput {
public:
    explicit PauseableMouseInput(MouseInput* inner);
    ~PauseableMouseInput() override;

    // Set and read on the thread that fires the inner source's events (the GUI thread), so the
    // flag needs no lock.
    void SetPaused(bool value) { paused = value; }
    bool IsPaused() const { return paused; }

private:
    PotentialObject<MoveListenerConnection> moveConnection;
    PotentialObject<ButtonListenerConnection> buttonConnection;
    bool paused = false;
};
