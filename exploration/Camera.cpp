/*
 * Splits a pose matrix into unit axes and a position, turns only the axes, and joins the two again
 * when a matrix is asked for.
 */
#include "exploration/Camera.h"

#include <cmath>

namespace {

void NormalizeColumn(Matrix4& m, int column) {
    float* c = m.Data() + 4 * column;
    const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
    for (int i = 0; i < 4; ++i) {
        c[i] /= length;
    }
}

}  // namespace

Camera::Camera(const Matrix4& m) : orientation(m), position{m[12], m[13], m[14], m[15]} {
    for (int column = 0; column < 3; ++column) {
        NormalizeColumn(orientation, column);
    }
    // The translation now lives in position alone; left here as well, CameraToNode would apply it
    // twice.
    orientation[12] = 0.0f;
    orientation[13] = 0.0f;
    orientation[14] = 0.0f;
    orientation[15] = 1.0f;
}

Matrix4 Camera::CameraToNode() const {
    Matrix4 translation = Matrix4::Identity();
    translation[12] = position.x;
    translation[13] = position.y;
    translation[14] = position.z;
    translation[15] = position.w;
    return Multiply(translation, orientation);
}

Matrix4 Camera::View() const {
    return Inverse(CameraToNode());
}

void Camera::RotateX(float angle) {
    // The rotation goes on the right; on the left it would turn about the node's x axis instead.
    orientation = Multiply(orientation, Matrix4::Rotation(-angle, 'x'));
}

void Camera::RotateY(float angle) {
    orientation = Multiply(orientation, Matrix4::Rotation(-angle, 'y'));
}
