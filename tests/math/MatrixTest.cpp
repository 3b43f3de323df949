/*
 * These tests check 4x4 float matrices: building transforms, multiplying, inverting, projecting
 * and finding characteristic roots. Elements are stored column by column, so indices 0, 4 and 8
 * lie in the first row. Most results are compared within a tolerance, but some must be exact
 * because the order of summation or a special path matters.
 */
#include "math/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// A tolerance of 0 demands equal elements.
void ExpectNear(const Matrix4& actual, const Matrix4& expected, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
    }
}

Matrix4 FromElements(const float (&elements)[16]) {
    Matrix4 m;
    for (int i = 0; i < 16; ++i) {
        m[i] = elements[i];
    }
    return m;
}

}  // namespace

TEST(MatrixTest, TranslationTimesScaleMovesPoint) {
    // The right-hand factor acts first: 1 is doubled and then moved by 1, 2 and 3, giving 3, 4 and
    // 5.
    const Matrix4 m = Multiply(Matrix4::Translation(1, 2, 3), Matrix4::UniformScale(2));
    EXPECT_EQ((m * Vector4{1, 1, 1, 1}), (Vector4{3, 4, 5, 1}));
}

TEST(MatrixTest, RotationAboutZTurnsXIntoY) {
    const Vector4 turned =
        Matrix4::Rotation(std::numbers::pi_v<float> / 2, 'z') * Vector4{1, 0, 0, 0};
    // Pi / 2 is not exact in float, so the cosine comes out tiny but not zero.
    EXPECT_NEAR(turned.x, 0, 1e-7);
    EXPECT_FLOAT_EQ(turned.y, 1);
    EXPECT_EQ(turned.z, 0);
    // An unknown axis letter gives the identity, and the letter's case doesn't matter.
    EXPECT_EQ(Matrix4::Rotation(1.0f, 'q'), Matrix4::Identity());
    EXPECT_EQ(Matrix4::Rotation(0.5f, 'X'), Matrix4::Rotation(0.5f, 'x'));
}

TEST(MatrixTest, MultiplyAccumulatesColumnsInOrder) {
    // 1e8 + 1 - 1e8 is 0 in float when summed left to right, 1 when the last two go first.
    Matrix4 a = Matrix4::Zero();
    a[0] = 1e8f;
    a[4] = 1.0f;
    a[8] = -1e8f;
    Matrix4 b = Matrix4::Zero();
    b[0] = b[1] = b[2] = 1.0f;
    // Row 0 of the first matrix meets column 0 of the second, so the sum is (1e8 + 1) - 1e8. The 1
    // is lost to rounding before the large terms cancel.
    EXPECT_EQ(Multiply(a, b)[0], 0.0f);
}

TEST(MatrixTest, InverseUndoesTransformAndPivotsPastZero) {
    const Matrix4 transform =
        Multiply(Matrix4::Translation(0.25f, -3, 7),
                 Multiply(Matrix4::Rotation(0.7f, 'y'), Matrix4::UniformScale(0.5f)));
    ExpectNear(Multiply(Inverse(transform), transform), Matrix4::Identity(), 1e-5f);

    // Element 0 is zero: only a row swap finds a pivot.
    const Matrix4 swapped = FromElements({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1});
    const Matrix4 inverse = Inverse(swapped);
    EXPECT_TRUE(std::isfinite(inverse[0]));
    // The matrix swaps x and y and moves by small whole numbers, so no rounding occurs and the
    // product must match exactly.
    ExpectNear(Multiply(swapped, inverse), Matrix4::Identity(), 0);
}

TEST(MatrixTest, NormalizeGivesUnitDirection) {
    const Vector4 n = Normalize4({3, 0, 4, 0});
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    EXPECT_EQ(n.w, 0);
}

TEST(MatrixTest, PerspectiveMapsNearAndFarToClipBounds) {
    const Matrix4 p = Matrix4::Perspective(45, 4.0f / 3.0f, 0.001f, 600);
    // This element copies -z into w, so dividing by w divides by the depth.
    EXPECT_EQ(p[11], -1);
    EXPECT_EQ(p[15], 0);
    EXPECT_EQ(p[8], 0);
    EXPECT_EQ(p[9], 0);
    for (float depth : {0.001f, 600.0f}) {
        const Vector4 clip = p * Vector4{0, 0, -depth, 1};
        EXPECT_NEAR(clip.z / clip.w, depth < 1 ? -1 : 1, 1e-3) << depth;
    }
    // The first argument is a full angle in degrees: the y scale is 1 / tan of its half, 22.5, or
    // about 2.414.
    EXPECT_NEAR(p[5], 1 / std::tan(22.5 * std::numbers::pi / 180), 1e-5);
}

TEST(MatrixTest, OrthographicMapsBoxToUnitCube) {
    const Matrix4 o = Matrix4::Orthographic(-2, 2, -1, 1, 0.5f, 10);
    // The view looks down negative z, so z = -10 lies on the far plane and maps to 1.
    const Vector4 corner = o * Vector4{2, 1, -10, 1};
    EXPECT_FLOAT_EQ(corner.x, 1);
    EXPECT_FLOAT_EQ(corner.y, 1);
    EXPECT_FLOAT_EQ(corner.z, 1);
    EXPECT_EQ(o[15], 1);
}

TEST(MatrixTest, CharacteristicRootsGiveTransformScale) {
    struct Case {
        const char* name;
        Matrix4 matrix;
        double modulus;
    };
    const Case cases[] = {
        {"default child", Matrix4::UniformScale(0.5f), 0.5},
        {"identity", Matrix4::Identity(), 1.0},
        {"quarter turn", Matrix4::Rotation(std::numbers::pi_v<float> / 2, 'z'), 1.0},
        {"scaled turn", Multiply(Matrix4::Rotation(1.1f, 'x'), Matrix4::UniformScale(0.25f)), 0.25},
    };
    for (const Case& c : cases) {
        for (const auto& root : CharacteristicRoots(c.matrix)) {
            // A turn makes some roots complex; a quarter turn has 1, i and -i. Only their modulus
            // equals the scale, so that is what is compared.
            EXPECT_NEAR(std::abs(root), c.modulus, 1e-6) << c.name;
        }
    }
    // The unrotated child takes the p = 0 path, where every root is exact.
    for (const auto& root : CharacteristicRoots(Matrix4::UniformScale(0.5f))) {
        EXPECT_EQ(root, std::complex<double>(0.5, 0.0));
    }
}

// A child scaled by NaN (a damaged world) must not stop the program inside the standard
// library, which takes only lengths of 0 or more for a turned root.
TEST(MatrixTest, CharacteristicRootsOfAMatrixWithNaNAreNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first matrix has NaN only on its diagonal. In the second, zero times NaN is still NaN,
    // so it spreads through the whole upper 3x3 block.
    for (const Matrix4& matrix :
         {Matrix4::UniformScale(nan),
          Multiply(Matrix4::Rotation(1.1f, 'x'), Matrix4::UniformScale(nan))}) {
        for (const auto& root : CharacteristicRoots(matrix)) {
            EXPECT_TRUE(std::isnan(std::abs(root)));
        }
    }
}
