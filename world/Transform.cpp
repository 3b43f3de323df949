/*
 * Builds a child's placement by matrix products: the cube is scaled, centred on the origin,
 * rotated, then moved; regrouping the factors could change the float rounding.
 */
#include "world/Transform.h"

#include "math/Quaternion.h"

Matrix4 Transform::ToMatrix() const {
    const Matrix4 scaling = Matrix4::UniformScale(scale);
    const float half = static_cast<float>(static_cast<double>(scale) * -0.5);
    const Matrix4 centring = Matrix4::Translation(half, half, half);
    const Matrix4 rotating = RotationMatrix(rotation);
    const Matrix4 placing = Matrix4::Translation(translation[0], translation[1], translation[2]);
    return Multiply(Multiply(Multiply(placing, rotating), centring), scaling);
}
