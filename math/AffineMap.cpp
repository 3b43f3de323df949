/*
 * Does the arithmetic of affine maps in double precision, and converts between rotation matrices
 * and unit quaternions. The free Apply is the base: Product runs it over columns, Compose and
 * Invert use it through the member functions to derive their translations. Inputs are not checked,
 * so the preconditions in the header are the caller's to keep.
 */
#include "math/AffineMap.h"

#include <cmath>

// Reads the top three rows of a column-major matrix, with the translation at 12 to 14. The bottom
// row is ignored, so it must be 0, 0, 0, 1 for the result to be the same map.
AffineMap AffineMap::FromMatrix(const Matrix4& m) {
    AffineMap a;
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            a.linear[3 * column + row] = m[4 * column + row];
        }
        a.translation[column] = m[12 + column];
    }
    return a;
}

Vector3d AffineMap::Apply(const Vector3d& p) const {
    const Vector3d v = ApplyLinear(p);
    return {v[0] + translation[0], v[1] + translation[1], v[2] + translation[2]};
}

Vector3d AffineMap::ApplyLinear(const Vector3d& v) const {
    // The qualifier is needed: inside the class, the member Apply hides the free one.
    return ::Apply(linear, v);
}

double AffineMap::Scale() const {
    // The mean of the columns' logarithms: a chain of a thousand halvings has a determinant
    // beyond the range of double, but not a scale.
    double logs = 0.0;
    for (int column = 0; column < 3; ++column) {
        const double* c = linear.data() + 3 * column;
        // hypot avoids squaring the entries: a column of length 2^-1000 would square to zero. A
        // zero column gives log 0, minus infinity, and so a scale of 0.
        logs += std::log(std::hypot(c[0], c[1], c[2]));
    }
    return std::exp(logs / 3.0);
}

Vector3d Apply(const Matrix3d& m, const Vector3d& v) {
    Vector3d r{};
    for (int row = 0; row < 3; ++row) {
        r[row] = m[row] * v[0] + m[3 + row] * v[1] + m[6 + row] * v[2];
    }
    return r;
}

Matrix3d Product(const Matrix3d& a, const Matrix3d& b) {
    Matrix3d r{};
    for (int column = 0; column < 3; ++column) {
        const Vector3d c = Apply(a, {b[3 * column], b[3 * column + 1], b[3 * column + 2]});
        for (int row = 0; row < 3; ++row) {
            r[3 * column + row] = c[row];
        }
    }
    return r;
}

Matrix3d Transposed(const Matrix3d& m) {
    return {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
}

double Determinant(const Matrix3d& m) {
    return m[0] * (m[4] * m[8] - m[7] * m[5]) - m[3] * (m[1] * m[8] - m[7] * m[2]) +
           m[6] * (m[1] * m[5] - m[4] * m[2]);
}

AffineMap Compose(const AffineMap& a, const AffineMap& b) {
    AffineMap r;
    r.linear = Product(a.linear, b.linear);
    // a(b(x)) is A(Bx + tb) + ta, so b's translation goes through the whole of a, its translation
    // included.
    r.translation = a.Apply(b.translation);
    return r;
}

AffineMap Invert(const AffineMap& m) {
    const Matrix3d& a = m.linear;
    const double d = Determinant(a);
    AffineMap r;
    // The adjugate over the determinant, column-major.
    r.linear = {(a[4] * a[8] - a[7] * a[5]) / d, (a[7] * a[2] - a[1] * a[8]) / d,
                (a[1] * a[5] - a[4] * a[2]) / d, (a[6] * a[5] - a[3] * a[8]) / d,
                (a[0] * a[8] - a[6] * a[2]) / d, (a[3] * a[2] - a[0] * a[5]) / d,
                (a[3] * a[7] - a[6] * a[4]) / d, (a[6] * a[1] - a[0] * a[7]) / d,
                (a[0] * a[4] - a[3] * a[1]) / d};
    // Solving y = Ax + t for x gives A⁻¹y - A⁻¹t. Doubling and then adding 4 inverts to halving
    // and then adding -2: 1 goes to 6, and 6 back to 1.
    const Vector3d t = r.ApplyLinear(m.translation);
    r.translation = {-t[0], -t[1], -t[2]};
    return r;
}

// The camera's x axis turned round: what makes a mirrored orientation a rotation and back.
Matrix3d FlipFirstColumn(Matrix3d m) {
    m[0] = -m[0];
    m[1] = -m[1];
    m[2] = -m[2];
    return m;
}

// Each branch takes the root for a component whose square is at least a quarter, so for a true
// rotation s, four times that component, is not below 2 and the divisions stay accurate. A half
// turn about x has the diagonal 1, -1, -1: its trace of -1 would make the first divisor zero,
// while the second branch gets s = 4 and x = 1.
Rotation RotationOf(const Matrix3d& r) {
    // Column-major: r[3 * column + row].
    const double m00 = r[0], m11 = r[4], m22 = r[8];
    const double m01 = r[3], m02 = r[6], m10 = r[1], m12 = r[7], m20 = r[2], m21 = r[5];
    const double trace = m00 + m11 + m22;
    Rotation q;
    if (trace > 0.0) {
        const double s = 2.0 * std::sqrt(trace + 1.0);
        q = {0.25 * s, (m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s};
    } else if (m00 > m11 && m00 > m22) {
        const double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
        q = {(m21 - m12) / s, 0.25 * s, (m01 + m10) / s, (m02 + m20) / s};
    } else if (m11 > m22) {
        const double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
        q = {(m02 - m20) / s, (m01 + m10) / s, 0.25 * s, (m12 + m21) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
        q = {(m10 - m01) / s, (m02 + m20) / s, (m12 + m21) / s, 0.25 * s};
    }
    // Takes out the rounding error of the matrix, since MatrixOf relies on unit length.
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& c : q) {
        c /= length;
    }
    return q;
}

// Negating all four components gives the same matrix, as each term is a product of two. A quarter
// turn about z has w = z = √½, so the first column becomes 0, 1, 0: x turns to y.
Matrix3d MatrixOf(const Rotation& q) {
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    return {1 - 2 * (y * y + z * z), 2 * (x * y + w * z),     2 * (x * z - w * y),
            2 * (x * y - w * z),     1 - 2 * (x * x + z * z), 2 * (y * z + w * x),
            2 * (x * z + w * y),     2 * (y * z - w * x),     1 - 2 * (x * x + y * y)};
}
