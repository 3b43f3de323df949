/*
 * Derives the view matrix, eye position and axes from the stored orientation, target and distance
 * on each call; nothing is cached.
 */
#include "editor/core/OrbitCamera.h"

Matrix4 OrbitCamera::ViewMatrix() const {
    const Matrix4 back = Matrix4::Translation(0.0f, 0.0f, -distance);
    const Matrix4 turn = RotationMatrix(QuaternionConjugate(orientation));
    const Matrix4 centre = Matrix4::Translation(-target.x, -target.y, -target.z);
    return Multiply(Multiply(back, turn), centre);
}

Vector4 OrbitCamera::Eye() const {
    // With the default camera the offset is (0, 0, 2), so the eye is at (0.5, 0.5, 2.5).
    const Vector4 offset = RotationMatrix(orientation) * Vector4{0.0f, 0.0f, distance, 0.0f};
    return {target.x + offset.x, target.y + offset.y, target.z + offset.z, 1.0f};
}

Vector4 OrbitCamera::Right() const {
    return RotationMatrix(orientation) * Vector4{1.0f, 0.0f, 0.0f, 0.0f};
}

Vector4 OrbitCamera::Up() const {
    return RotationMatrix(orientation) * Vector4{0.0f, 1.0f, 0.0f, 0.0f};
}
