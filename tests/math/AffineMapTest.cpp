#include "math/AffineMap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A turn about a slanted axis, a mirror and a scale of 0.3, moved off the origin: the kind of
// placement a production child has.
AffineMap Placement() {
    Matrix4 m = Multiply(Matrix4::Rotation(0.7f, 'y'), Matrix4::Rotation(-1.1f, 'x'));
    for (int i = 0; i < 12; ++i) {
        m[i] *= (i < 4 ? -0.3f : 0.3f);
    }
    m[12] = 0.25f;
    m[13] = -0.5f;
    m[14] = 0.75f;
    return AffineMap::FromMatrix(m);
}

TEST(AffineMapTest, InverseUndoesTheMapAndScaleIsItsSize) {
    const AffineMap map = Placement();
    EXPECT_NEAR(map.Scale(), 0.3, 1e-7);
    const AffineMap identity = Compose(Invert(map), map);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(identity.linear[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12) << i;
    }
    const Vector3d p{0.1, 0.2, -0.3};
    const Vector3d back = Invert(map).Apply(map.Apply(p));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(back[i], p[i], 1e-12);
    }
    EXPECT_LT(Determinant(map.linear), 0.0);
}

TEST(AffineMapTest, ScaleOfAThousandHalvingsIsKept) {
    AffineMap chain;
    AffineMap half;
    half.linear = {0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5};
    for (int i = 0; i < 1000; ++i) {
        chain = Compose(half, chain);
    }
    EXPECT_NEAR(std::log2(chain.Scale()), -1000.0, 1e-9);
}

TEST(AffineMapTest, QuaternionsAndMatricesAgree) {
    const Rotation q{std::cos(0.4), std::sin(0.4) * 0.6, 0.0, std::sin(0.4) * 0.8};
    const Rotation back = RotationOf(MatrixOf(q));
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(back[i], q[i], 1e-12);
    }
    // A half turn, where the matrix's trace is lowest.
    const Rotation half{0.0, 0.0, 1.0, 0.0};
    EXPECT_NEAR(std::abs(RotationOf(MatrixOf(half))[2]), 1.0, 1e-12);
}

}  // namespace
