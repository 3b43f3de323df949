/*
 * Checks quaternions, stored as x, y, z, w, mainly by turning them into matrices and comparing
 * those with the matrix functions. That ties the order of a quaternion product to the order of
 * Multiply, so neither can change alone.
 */
#include "math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sine and cosine of 45 degrees, half of a quarter turn's angle, so a quaternion made with it
// turns by 90 degrees.
const float half = static_cast<float>(std::sqrt(0.5));

void ExpectNear(const Matrix4& actual, const Matrix4& expected) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << "element " << i;
    }
}

// The product means "r, then p": its matrix is the product of the two matrices in that order.
TEST(QuaternionTest, ProductComposesRotationsLikeTheirMatrices) {
    const Quaternion pairs[][2] = {
        {{half, 0.0f, 0.0f, half}, {0.0f, half, 0.0f, half}},
        {{0.0f, -half, 0.0f, half}, {0.0f, -half, 0.0f, half}},
        {{0.1f, 0.7f, -0.1f, 0.7f}, {0.5f, -0.5f, 0.5f, 0.5f}},
    };
    for (const auto& pair : pairs) {
        const Quaternion p = NormalizeQuaternion(pair[0]);
        const Quaternion r = NormalizeQuaternion(pair[1]);
        ExpectNear(RotationMatrix(QuaternionProduct(p, r)),
                   Multiply(RotationMatrix(p), RotationMatrix(r)));
    }
}

TEST(QuaternionTest, TwoQuarterTurnsAboutMinusYMakeTheHalfTurn) {
    const Quaternion quarter{0.0f, -half, 0.0f, half};
    // In y the product is 2 * (-half * half) = -1, and in w half * half - half * half = 0.
    const Quaternion turn = QuaternionProduct(quarter, quarter);
    EXPECT_NEAR(turn[0], 0.0f, 1e-7);
    EXPECT_NEAR(turn[1], -1.0f, 1e-7);
    EXPECT_NEAR(turn[2], 0.0f, 1e-7);
    EXPECT_NEAR(turn[3], 0.0f, 1e-7);
}

TEST(QuaternionTest, ConjugateUndoesTheRotation) {
    const Quaternion q = NormalizeQuaternion({0.3f, -0.2f, 0.6f, 0.7f});
    ExpectNear(RotationMatrix(QuaternionProduct(q, QuaternionConjugate(q))), Matrix4::Identity());
}

TEST(QuaternionTest, NormalizeGivesUnitLengthAndIdentityForZero) {
    const Quaternion q = NormalizeQuaternion({0.0f, 3.0f, 0.0f, 4.0f});
    EXPECT_FLOAT_EQ(q[1], 0.6f);
    EXPECT_FLOAT_EQ(q[3], 0.8f);
    // A zero quaternion has no length to divide by; it becomes the rotation that changes nothing.
    EXPECT_EQ(NormalizeQuaternion({0.0f, 0.0f, 0.0f, 0.0f}), (Quaternion{0.0f, 0.0f, 0.0f, 1.0f}));
}

}  // namespace
