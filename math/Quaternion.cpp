/*
 * Composes, inverts and normalises rotations and turns them into matrices. Arithmetic runs in
 * double and narrows to float at the end, while the conjugate only flips signs. The product does
 * not rescale its result, so rounding drift in a long chain of products lasts until
 * NormalizeQuaternion is called.
 */
#include "math/Quaternion.h"

#include <cmath>

Quaternion QuaternionProduct(const Quaternion& p, const Quaternion& r) {
    const double px = p[0], py = p[1], pz = p[2], pw = p[3];
    const double rx = r[0], ry = r[1], rz = r[2], rw = r[3];
    return {static_cast<float>(pw * rx + rw * px + (py * rz - pz * ry)),
            static_cast<float>(pw * ry + rw * py + (pz * rx - px * rz)),
            static_cast<float>(pw * rz + rw * pz + (px * ry - py * rx)),
            static_cast<float>(pw * rw - (px * rx + py * ry + pz * rz))};
}

Quaternion QuaternionConjugate(const Quaternion& q) {
    return {-q[0], -q[1], -q[2], q[3]};
}

Quaternion NormalizeQuaternion(const Quaternion& q) {
    const double length =
        std::sqrt(static_cast<double>(q[0]) * q[0] + static_cast<double>(q[1]) * q[1] +
                  static_cast<double>(q[2]) * q[2] + static_cast<double>(q[3]) * q[3]);
    // Written as a negated comparison so that a NaN length also gives the identity.
    if (!(length > 0.0) || !std::isfinite(length)) {
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
    return {static_cast<float>(q[0] / length), static_cast<float>(q[1] / length),
            static_cast<float>(q[2] / length), static_cast<float>(q[3] / length)};
}

Matrix4 RotationMatrix(const Quaternion& q) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    auto at = [](int row, int column) { return 4 * column + row; };
    Matrix4 r = Matrix4::Identity();
    // A quarter turn about z has z and w near 0.7071: element (0, 0) becomes 0 and (1, 0) becomes
    // 1, so x goes to y.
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
