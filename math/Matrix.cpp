/*
 * Builds 4×4 transforms and does the matrix arithmetic that is not inline: the product with a
 * vector, the inverse, the test for a mirror image and the eigenvalues of the upper-left block.
 * The builders start from Zero or Identity and overwrite the elements that differ, using flat
 * indices of 4 * column + row. CharacteristicRoots solves a cubic in complex numbers, with
 * PrincipalPower supplying one cube root and Turned the other two.
 */
#include "math/Matrix.h"

#include <cmath>
#include <utility>

namespace {

constexpr double twoPi = 6.283185307179586;

// Principal value of base^exponent: the real power for a positive real base, 0 for 0.
std::complex<double> PrincipalPower(std::complex<double> base, double exponent) {
    // The logarithm of 0 is infinite, so a zero base leaves before the general formula.
    if (base == 0.0) {
        return 0.0;
    }
    // A positive real base is raised as a real, so the result has no imaginary part: 8 to the
    // power 1/3 gives 2.
    if (base.imag() == 0.0 && base.real() > 0.0) {
        return std::pow(base.real(), exponent);
    }
    // A negative real base does not give the real cube root: -8 with a positive zero imaginary
    // part has argument π, so the power 1/3 gives length 2 at 60°, about 1 + 1.73i. Turned reaches
    // -2 from there.
    return std::exp(exponent * std::log(base));
}

// A value that is not a number (a matrix with a NaN in it) stays one: std::polar takes only a
// length of 0 or more, and the standard library's checks stop on a NaN length.
std::complex<double> Turned(std::complex<double> value, int thirds) {
    const double length = std::abs(value);
    if (std::isnan(length)) {
        return value;
    }
    // Each third adds 120° and keeps the length, so the turned values all have the same cube.
    return std::polar(length, std::arg(value) + twoPi * thirds / 3.0);
}

}  // namespace

Matrix4 Matrix4::Zero() {
    // The elements have no initialiser, so the loop has to write all 16 before the matrix is read.
    Matrix result;
    for (float& element : result.elements) {
        element = 0.0f;
    }
    return result;
}

Matrix4 Matrix4::Identity() {
    Matrix result = Zero();
    result[0] = result[5] = result[10] = result[15] = 1.0f;
    return result;
}

Matrix4 Matrix4::Translation(float x, float y, float z) {
    Matrix result = Identity();
    // The fourth column is multiplied by w, so points (w = 1) move and directions (w = 0) do not.
    result[12] = x;
    result[13] = y;
    result[14] = z;
    return result;
}

Matrix4 Matrix4::UniformScale(float scale) {
    Matrix result = Identity();
    // Element 15 stays 1, so a scaled point keeps its w.
    result[0] = result[5] = result[10] = scale;
    return result;
}

Matrix4 Matrix4::Rotation(float angleRadians, char axis) {
    Matrix result = Identity();
    // A positive angle turns counter-clockwise seen from the axis's positive end: 90° about z
    // gives c near 0 and s = 1, so column 0, the image of the x axis, becomes (0, 1, 0).
    const float c = static_cast<float>(std::cos(static_cast<double>(angleRadians)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angleRadians)));
    switch (axis) {
        case 'x':
        case 'X':
            result[5] = c, result[6] = s, result[9] = -s, result[10] = c;
            break;
        case 'y':
        case 'Y':
            result[0] = c, result[2] = -s, result[8] = s, result[10] = c;
            break;
        case 'z':
        case 'Z':
            result[0] = c, result[1] = s, result[4] = -s, result[5] = c;
            break;
        default:
            break;
    }
    return result;
}

Matrix4 Matrix4::Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
    const float half = static_cast<float>(fovYDegrees * twoPi / 360.0) * 0.5f;
    // Half the height of the near plane's window. With 90° and nearPlane 1 it is about 1; an
    // aspect of 2 then makes right 2, element 0 0.5 and element 5 1.
    const float top = static_cast<float>(std::tan(static_cast<double>(half))) * nearPlane;
    const float right = top * aspect;
    const double bottom = -top, left = -right;
    const double n = nearPlane, f = farPlane;
    Matrix result = Zero();
    result[0] = static_cast<float>(2.0 * n / (right - left));
    result[5] = static_cast<float>(2.0 * n / (top - bottom));
    result[8] = static_cast<float>((right + left) / (right - left));
    result[9] = static_cast<float>((top + bottom) / (top - bottom));
    // Elements 10, 11 and 14 map depth -n to -1 and -f to 1 after the division by w = -z. For n =
    // 1 and f = 3 they are -2, -1 and -3: z = -3 gives 6 - 3 = 3 over w = 3, which is 1. The two
    // planes must differ.
    result[10] = static_cast<float>(-(f + n) / (f - n));
    result[11] = -1.0f;
    result[14] = static_cast<float>(-(n * 2.0 * f) / (f - n));
    return result;
}

Matrix4 Matrix4::Orthographic(float left, float right, float bottom, float top, float nearPlane,
                              float farPlane) {
    const float qx = 1.0f / (right - left);
    const float qy = 1.0f / (top - bottom);
    // Negative because the eye looks along -z: planes 1 and 3 give qz = -0.5, so z becomes -z - 2,
    // which is -1 at z = -1 and 1 at z = -3.
    const float qz = -1.0f / (farPlane - nearPlane);
    Matrix result = Zero();
    result[0] = 2.0f * qx;
    result[5] = 2.0f * qy;
    result[10] = 2.0f * qz;
    result[12] = (right + left) * qx;
    result[13] = (top + bottom) * qy;
    result[14] = (farPlane + nearPlane) * qz;
    result[15] = 1.0f;
    return result;
}

Vector4 operator*(const Matrix4& m, const Vector4& v) {
    // Starting from 0 turns a first product of -0 into +0, which Multiply does not do.
    Float4 sum = Splat(0.0f) + ColumnOf(m, 0) * Splat(v.x);
    sum += ColumnOf(m, 1) * Splat(v.y);
    sum += ColumnOf(m, 2) * Splat(v.z);
    sum += ColumnOf(m, 3) * Splat(v.w);
    return {sum[0], sum[1], sum[2], sum[3]};
}

Matrix4 Inverse(const Matrix4& m) {
    Matrix4 work = m;
    Matrix4 result = Matrix4::Identity();
    // A group is one stored column. Every step below is applied to work and result alike, so when
    // work has become the identity, result holds the inverse.
    auto at = [](Matrix4& matrix, int group, int element) -> float& {
        return matrix[4 * group + element];
    };
    auto swapGroups = [&](Matrix4& matrix, int first, int second) {
        for (int e = 0; e < 4; ++e) {
            std::swap(at(matrix, first, e), at(matrix, second, e));
        }
    };
    for (int c = 0; c < 4; ++c) {
        // Takes the largest entry still available as pivot, which avoids dividing by a zero on the
        // diagonal when another group can serve and limits rounding error.
        int pivot = c;
        for (int g = c + 1; g < 4; ++g) {
            if (std::fabs(at(work, g, c)) > std::fabs(at(work, pivot, c))) {
                pivot = g;
            }
        }
        if (pivot != c) {
            swapGroups(work, pivot, c);
            swapGroups(result, pivot, c);
        }
        const float p = 1.0f / at(work, c, c);
        for (int e = 0; e < 4; ++e) {
            at(work, c, e) *= p;
            at(result, c, e) *= p;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == c) {
                continue;
            }
            // Copied before the loop, which overwrites this very entry at e == c.
            const float f = at(work, r, c);
            for (int e = 0; e < 4; ++e) {
                at(work, r, e) -= f * at(work, c, e);
                at(result, r, e) -= f * at(result, c, e);
            }
        }
    }
    return result;
}

// w counts towards the length like the other components. The vector must not be zero, since its
// reciprocal length would be infinite.
Vector4 Normalize4(const Vector4& v) {
    float sum = 0.0f + v.x * v.x;
    sum += v.y * v.y;
    sum += v.z * v.z;
    sum += v.w * v.w;
    const float reciprocal = 1.0f / std::sqrt(sum);
    return {v.x * reciprocal, v.y * reciprocal, v.z * reciprocal, v.w * reciprocal};
}

std::array<std::complex<double>, 3> CharacteristicRoots(const Matrix4& m) {
    using Complex = std::complex<double>;
    auto n = [&](int row, int column) { return static_cast<double>(m[4 * column + row]); };
    const double trace = n(0, 0) + n(1, 1) + n(2, 2);
    const double minors = (n(0, 0) * n(1, 1) - n(0, 1) * n(1, 0)) +
                          (n(0, 0) * n(2, 2) - n(0, 2) * n(2, 0)) +
                          (n(1, 1) * n(2, 2) - n(1, 2) * n(2, 1));
    const double determinant = n(0, 0) * (n(1, 1) * n(2, 2) - n(1, 2) * n(2, 1)) -
                               n(0, 1) * (n(1, 0) * n(2, 2) - n(1, 2) * n(2, 0)) +
                               n(0, 2) * (n(1, 0) * n(2, 1) - n(1, 1) * n(2, 0));
    // Coefficients of λ³ + aλ² + bλ + c. With λ = t - a/3 this becomes t³ + pt = q. For a uniform
    // scale of 2, a = -6, b = 12 and c = -8, so p = q = 0 and every root is 0 + 2.
    const Complex a = -trace, b = minors, c = -determinant;
    const Complex p = (3.0 * b - a * a) / 3.0;
    // The negative of the usual depressed-cubic constant.
    const Complex q = (9.0 * a * b - 27.0 * c - 2.0 * a * a * a) / 27.0;

    std::array<Complex, 3> roots;
    // Without p the equation is t³ = q, solved by its cube roots. The other branch could divide by
    // zero here: q = -8 gives u³ = -4 + 4 = 0.
    if (std::fabs(p.real()) + std::fabs(p.imag()) < 1e-23) {
        roots[0] = PrincipalPower(q, 1.0 / 3.0);
        roots[1] = Turned(roots[0], 1);
        roots[2] = Turned(roots[0], 2);
    } else {
        const Complex u0 =
            PrincipalPower(q / 2.0 + std::sqrt(q * q / 4.0 + p * p * p / 27.0), 1.0 / 3.0);
        const Complex u[3] = {u0, Turned(u0, 1), Turned(u0, 2)};
        for (int k = 0; k < 3; ++k) {
            // Substituting t = u - p/(3u) leaves a quadratic in u³, and each cube root u yields
            // one root t.
            roots[k] = u[k] - p / (3.0 * u[k]);
        }
    }
    for (Complex& root : roots) {
        root -= a / 3.0;
    }
    return roots;
}

// A negative scale on one axis gives a negative determinant and true; on two axes the signs cancel
// and it gives false. A determinant of zero or NaN gives false.
bool Mirrors(const Matrix4& m) {
    const auto at = [&m](int row, int column) { return static_cast<double>(m[column * 4 + row]); };
    const double determinant = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                               at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                               at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    return determinant < 0.0;
}
