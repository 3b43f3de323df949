#include "world/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Matrix4 Diagonal(float a, float b, float c) {
    Matrix4 m = Matrix4::Identity();
    m[0] = a;
    m[5] = b;
    m[10] = c;
    return m;
}

TEST(TransformTest, DefaultIsHalfSizeCopyInTheMiddle) {
    Matrix4 expected = Diagonal(0.5f, 0.5f, 0.5f);
    expected[12] = expected[13] = expected[14] = 0.25f;
    EXPECT_EQ(Transform{}.ToMatrix(), expected);
}

TEST(TransformTest, UnitScaleAtCentreIsIdentity) {
    Transform transform;
    transform.scale = 1.0f;
    EXPECT_EQ(transform.ToMatrix(), Matrix4::Identity());
}

// A quarter turn about z keeps the cube centred on the translation and turns x into y.
TEST(TransformTest, RotationTurnsAboutTheChildCentre) {
    Transform transform;
    const float half = static_cast<float>(std::sqrt(0.5));
    transform.rotation = {0.0f, 0.0f, half, half};
    transform.translation = {0.25f, 0.5f, 0.75f};
    transform.scale = 0.5f;
    const Matrix4 m = transform.ToMatrix();

    const Vector4 centre = m * Vector4{0.5f, 0.5f, 0.5f, 1.0f};
    EXPECT_NEAR(centre.x, 0.25f, 1e-6);
    EXPECT_NEAR(centre.y, 0.5f, 1e-6);
    EXPECT_NEAR(centre.z, 0.75f, 1e-6);
    const Vector4 xAxis = m * Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_NEAR(xAxis.x, 0.0f, 1e-6);
    EXPECT_NEAR(xAxis.y, 0.5f, 1e-6);
    EXPECT_NEAR(xAxis.z, 0.0f, 1e-6);
}

// The rotation is built from the quaternion as stored: a quaternion of length 2 is not
// normalised, which shows in the matrix.
TEST(TransformTest, QuaternionIsUsedAsStored) {
    Transform transform;
    transform.rotation = {0.0f, 0.0f, 0.0f, 2.0f};
    transform.scale = 1.0f;
    EXPECT_EQ(transform.ToMatrix(), Matrix4::Identity());

    transform.rotation = {1.0f, 0.0f, 0.0f, 1.0f};
    const Matrix4 m = transform.ToMatrix();
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[5], -1.0f);  // 1 - 2 * (1 + 0)
    EXPECT_EQ(m[6], 2.0f);   // 2 * (yz + wx)
}

}  // namespace
