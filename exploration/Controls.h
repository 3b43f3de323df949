#pragma once

#include "exploration/Camera.h"
#include "exploration/FrameStep.h"
#include "platform/KeyboardInput.h"
#include "platform/MouseInput.h"

#include <atomic>
#include <cstdint>

// The movement keys held and the mouse movement not yet applied. Written by the input threads,
// read once per frame by the frame thread.
class Controls {
public:
    // Units of the camera node's frame per second at speed factor 1; sideways at half that.
    static constexpr double UnitsPerSecond = 0.4;
    static constexpr float CountsPerRadian = 1000.0f;

    // W, S, A and D set forward, backward, left and right; every other key is ignored.
    void OnKey(const KeyboardInput::KeyEvent& event);
    void OnMouseMove(const MouseInput::MoveEvent& event);

    // Applies the held keys and the mouse movement accumulated since the last call to `camera`
    // for one frame of `dt` seconds: Apply(Take(), ...).
    void UpdateCamera(float dt, Camera& camera, float speed);

    // The keys held now and the mouse movement accumulated since the last take, which is
    // cleared: what one frame consumes.
    FrameInput Take();
    // Moves and turns `camera` by one frame's input over `dt` seconds.
    static void Apply(const FrameInput& input, float dt, Camera& camera, float speed);

private:
    // A key change is seen by the frame thread one frame later at most; no ordering is needed.
    std::atomic<bool> forward = false;
    std::atomic<bool> backward = false;
    std::atomic<bool> left = false;
    std::atomic<bool> right = false;
    // Accumulated with atomic adds and taken with atomic exchanges, so no movement is lost or
    // counted twice.
    std::atomic<std::int32_t> mouseDeltaX = 0;
    std::atomic<std::int32_t> mouseDeltaY = 0;
};
