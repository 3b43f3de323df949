#include "world/Transform.h"

namespace {

// Elements come from the components as stored, not normalised first, each computed in double
// and rounded to float once.
Matrix4 QuaternionMatrix(const std::array<float, 4>& q) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    auto at = [](int row, int column) { return 4 * column + row; };
    Matrix4 r = Matrix4::Identity();
    r[at(0, 0)] = static_cast<float>(1.0 - 2.0 * (y * y + z * z));
    r[at(0, 1)] = static_cast<float>(2.0 * (x * y - w * z));
    r[at(0, 2)] = static_cast<float>(2.0 * (x * z + w * y));
    r[at(1, 0)] = static_cast<float>(2.0 * (x * y + w * z));
    r[at(1, 1)] = static_cast<float>(1.0 - 2.0 * (x * x + z * z));
    r[at(1, 2)] = static_cast<float>(2.0 * (y * z - w * x));
    r[at(2, 0)] = static_cast<float>(2.0 * (x * z - w * y));
    r[at(2, 1)] = static_cast<float>(2.0 * (y * z + w * x));
    r[at(2, 2)] = static_cast<float>(1.0 - 2.0 * (x * x + y * y));
    return r;
}

}  // namespace

Matrix4 Transform::ToMatrix() const {
    const Matrix4 scaling = Matrix4::UniformScale(scale);
    const float half = static_cast<float>(static_cast<double>(scale) * -0.5);
    const Matrix4 centring = Matrix4::Translation(half, half, half);
    const Matrix4 rotating = QuaternionMatrix(rotation);
    const Matrix4 placing = Matrix4::Translation(translation[0], translation[1], translation[2]);
    return Multiply(Multiply(Multiply(placing, rotating), centring), scaling);
}
