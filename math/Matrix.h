#pragma once

#include "math/Float4.h"

#include <array>
#include <complex>

// A point (w = 1) or a direction (w = 0).
struct alignas(16) Vector4 {
    float x = 0, y = 0, z = 0, w = 0;

    bool operator==(const Vector4&) const = default;
};

template <int Rows, int Columns, int Options>
class Matrix;

// 16 floats, column-major as OpenGL takes them: element 4 * column + row, translation in
// elements 12 to 14. Results that feed comparisons depend on the order in which every
// operation rounds to float, so each operation states its order and keeps it.
template <>
class alignas(16) Matrix<4, 4, 0> {
public:
    static Matrix Identity();
    static Matrix Zero();
    static Matrix Translation(float x, float y, float z);
    static Matrix UniformScale(float scale);
    // Any axis other than x, y or z (either case) gives the identity.
    static Matrix Rotation(float angleRadians, char axis);
    static Matrix Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
    static Matrix Orthographic(float left, float right, float bottom, float top, float nearPlane,
                               float farPlane);

    float& operator[](int index) { return elements[index]; }
    float operator[](int index) const { return elements[index]; }
    const float* Data() const { return elements; }
    float* Data() { return elements; }

    bool operator==(const Matrix&) const = default;

private:
    float elements[16];
};

using Matrix4 = Matrix<4, 4, 0>;

inline Float4 ColumnOf(const Matrix4& m, int column) {
    return LoadFloat4(m.Data() + 4 * column);
}

inline void SetColumn(Matrix4& m, int column, Float4 v) {
    StoreFloat4(m.Data() + 4 * column, v);
}

// A · B, column by column, each column accumulated in float over k = 0, 1, 2, 3. Each row of a
// column is a lane: sum = a[row]·b[4c], then += a[4k + row]·b[4c + k] for k = 1, 2, 3, in that
// order. Inline: the explorer multiplies twice for every instance it visits.
inline Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
    const Float4 a0 = ColumnOf(a, 0), a1 = ColumnOf(a, 1), a2 = ColumnOf(a, 2), a3 = ColumnOf(a, 3);
    Matrix4 result;
    for (int column = 0; column < 4; ++column) {
        const Float4 bc = ColumnOf(b, column);
        Float4 sum = a0 * LaneOf<0>(bc);
        sum += a1 * LaneOf<1>(bc);
        sum += a2 * LaneOf<2>(bc);
        sum += a3 * LaneOf<3>(bc);
        SetColumn(result, column, sum);
    }
    return result;
}
// Component i = (((0 + M[i]·x) + M[4+i]·y) + M[8+i]·z) + M[12+i]·w, rounded after every step.
Vector4 operator*(const Matrix4& m, const Vector4& v);
// Gauss-Jordan elimination with pivoting on columns; a singular matrix is not detected.
Matrix4 Inverse(const Matrix4& m);
Vector4 Normalize4(const Vector4& v);
// Whether the upper-left 3×3 block turns space inside out (its determinant, in double
// precision, is negative): such a placement draws a mirror image, whose faces wind the other
// way round on screen.
bool Mirrors(const Matrix4& m);
// The roots of det(λI - N) for the upper-left 3×3 block N, in double precision. For a
// rotation with uniform scale s every root has modulus s.
std::array<std::complex<double>, 3> CharacteristicRoots(const Matrix4& m);
