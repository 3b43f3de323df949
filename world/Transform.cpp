/*
 * Turns an editable transform into the matrix that places the child, and tests whether that can be
 * done. Flaw() looks at the plain values first and builds the matrix last, so ToMatrix() gets
 * finite input there.
 */
#include "world/Transform.h"

#include "math/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <limits>

Matrix4 Transform::ToMatrix() const {
    const Matrix4 scaling = Matrix4::UniformScale(scale);
    const float half = static_cast<float>(static_cast<double>(scale) * -0.5);
    const Matrix4 centring = Matrix4::Translation(half, half, half);
    const Matrix4 rotating = RotationMatrix(rotation);
    const Matrix4 placing = Matrix4::Translation(translation[0], translation[1], translation[2]);
    // Applies right to left: at scale 0.5 the cube centre 0.5 shrinks to 0.25, centring by -0.25
    // moves it to 0, rotation leaves it there, and placing puts it at translation.
    return Multiply(Multiply(Multiply(placing, rotating), centring), scaling);
}

const char* Transform::Flaw() const {
    const auto finite = [](float value) { return std::isfinite(value); };
    if (!std::all_of(rotation.begin(), rotation.end(), finite) ||
        !std::all_of(translation.begin(), translation.end(), finite) || !finite(scale)) {
        return "a rotation, position or scale that is not a finite number";
    }
    if (scale == 0.0f) {
        return "a scale of 0";
    }
    // Below the smallest normal float the placement's inverse overflows, and every instance
    // inside the child turns into numbers that are not numbers.
    if (std::abs(scale) < std::numeric_limits<float>::min()) {
        return "a scale too small to place a child";
    }
    // Finite components can still overflow when multiplied: 1e30 times 1e30 is beyond a float.
    const Matrix4 matrix = ToMatrix();
    for (int i = 0; i < 16; ++i) {
        if (!finite(matrix[i])) {
            return "a rotation or scale too large for its placement to hold";
        }
    }
    return nullptr;
}
