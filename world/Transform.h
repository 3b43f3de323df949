#pragma once

#include "math/Quaternion.h"

#include <array>

// How a child sits in its parent's unit cube, in the form people edit and world files store:
// rotate the child about its own centre, then centre it on `translation` at edge length
// `scale`. A default transform is a half-size copy in the middle of the parent.
struct Transform {
    // Unit quaternion x, y, z, w.
    Quaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 3> translation = {0.5f, 0.5f, 0.5f};
    float scale = 0.5f;

    // The child's placement matrix; explorer decisions compare results of it, so its rounding
    // is fixed: see the definition.
    Matrix<4, 4, 0> ToMatrix() const;

    // Why the transform cannot place a child, or null when it can: a component that is not a
    // finite number, a scale of 0 or too small for a float to invert (the child would vanish
    // and every placement inside it divide by 0) or a rotation too large for its matrix to
    // hold. Worlds from outside are checked
    // with it before any child is made.
    const char* Flaw() const;

    bool operator==(const Transform&) const = default;
};
