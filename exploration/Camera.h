#pragma once

#include "math/Matrix.h"

// The viewer, in the coordinates of the current camera node. It looks along its negative z
// axis, with x to its right and y up.
class Camera {
public:
    // Any scale in `m` is removed from the axes but kept in the position.
    explicit Camera(const Matrix4& m);

    // Camera coordinates to camera-node coordinates.
    Matrix4 CameraToNode() const;
    // Camera-node coordinates to eye coordinates.
    Matrix4 View() const;

    // Turns about the camera's own axes.
    void RotateX(float angle);
    void RotateY(float angle);

    // Columns 0 to 2 are the camera's unit axes in node coordinates; column 3 is (0, 0, 0, 1).
    Matrix4 orientation;
    // The fourth component is carried along unchanged (1 in practice).
    Vector4 position;
};
