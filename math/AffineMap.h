#pragma once

#include "math/Matrix.h"

#include <array>

using Vector3d = std::array<double, 3>;
// Column-major: element 3 * column + row.
using Matrix3d = std::array<double, 9>;
// A unit quaternion w, x, y, z.
using Rotation = std::array<double, 4>;

// x -> linear · x + translation in double precision. Camera paths chain the placements of
// many levels of children, whose product in float would lose the deep end of the chain.
struct AffineMap {
    Matrix3d linear{1, 0, 0, 0, 1, 0, 0, 0, 1};
    Vector3d translation{0, 0, 0};

    static AffineMap FromMatrix(const Matrix4& m);
    Vector3d Apply(const Vector3d& p) const;
    Vector3d ApplyLinear(const Vector3d& v) const;
    // The scale of a map that scales alike in all directions, as child placements do: the
    // geometric mean of its columns' lengths.
    double Scale() const;
};

// a after b: x -> a(b(x)).
AffineMap Compose(const AffineMap& a, const AffineMap& b);
// The linear part must be invertible, as every child placement's is.
AffineMap Invert(const AffineMap& m);

double Determinant(const Matrix3d& m);
Matrix3d Product(const Matrix3d& a, const Matrix3d& b);
Matrix3d Transposed(const Matrix3d& m);
Vector3d Apply(const Matrix3d& m, const Vector3d& v);

// The first column turned round: what makes a mirror image of a rotation one, and back.
Matrix3d FlipFirstColumn(Matrix3d m);
// The unit quaternion of a rotation matrix (orthonormal, determinant 1), and back.
Rotation RotationOf(const Matrix3d& r);
Matrix3d MatrixOf(const Rotation& q);
