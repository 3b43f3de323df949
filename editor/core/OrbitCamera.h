#pragma once

#include "math/Matrix.h"
#include "math/Quaternion.h"

// A camera that looks at a target from a distance, turned by a quaternion: the eye sits at
// target + R(orientation)·(0, 0, distance), and R's first two columns are the camera's right
// and up directions.
struct OrbitCamera {
    Quaternion orientation{0.0f, 0.0f, 0.0f, 1.0f};
    // The centre of the parent's cube in every editor view.
    Vector4 target{0.5f, 0.5f, 0.5f, 1.0f};
    float distance = 2.0f;

    // Translation(0, 0, -distance) · R(conjugate of orientation) · Translation(-target).
    Matrix4 ViewMatrix() const;
    Vector4 Eye() const;
    Vector4 Right() const;
    Vector4 Up() const;

    bool operator==(const OrbitCamera&) const = default;
};
