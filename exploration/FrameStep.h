#pragma once

#include <cstdint>

// The input one frame consumed: the movement keys held while it was built and the mouse
// movement accumulated since the frame before.
struct FrameInput {
    bool forward = false;
    bool backward = false;
    bool left = false;
    bool right = false;
    std::int32_t mouseX = 0;
    std::int32_t mouseY = 0;

    bool operator==(const FrameInput&) const = default;
};

// Everything one frame of a flight takes from outside the world: its time step, its input and
// the drawable size that shapes its projection (and with it culling and detail). Frames given
// the same steps, after the same seed, build the same trees and the same pictures.
struct FrameStep {
    float dt = 0.0f;
    FrameInput input;
    std::int32_t width = 1;
    std::int32_t height = 1;

    bool operator==(const FrameStep&) const = default;
};

// Decides the step of each frame before it is built. The frame loop offers the live step (the
// measured time, the input taken from the controls, the context's size); a recorder keeps it
// and writes it down, a replay puts a recorded one in its place.
class FrameSteps {
public:
    virtual ~FrameSteps() = default;
    // Returns false when the flight has no more frames: the loop then builds none.
    virtual bool Next(FrameStep& step) = 0;
};
