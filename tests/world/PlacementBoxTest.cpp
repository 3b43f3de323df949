/*
 * Checks the conversion between placement matrices, box corners and transforms. The main path goes
 * from a Transform to its matrix, to the corners, back to a matrix through PlacementMatrix and
 * back to a transform through TransformOf. Boxes that are not uniformly scaled cubes must come
 * back without a transform and with a text saying why. Turn, Make and Vertices build the inputs,
 * and ExpectSameTransform compares results within a tolerance.
 */
#include "world/PlacementBox.h"

#include "world/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Builds a unit quaternion, ordered x, y, z, w, from an angle and an axis. The axis may have any
// length except zero, which it is divided by. Dividing by 360 instead of 180 gives the half angle
// in radians: 180 degrees about x becomes pi / 2, and so roughly {1, 0, 0, 0}.
std::array<float, 4> Turn(double degrees, double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    const double half = degrees * std::numbers::pi / 360.0;
    const double s = std::sin(half) / length;
    return {static_cast<float>(x * s), static_cast<float>(y * s), static_cast<float>(z * s),
            static_cast<float>(std::cos(half))};
}

Transform Make(std::array<float, 4> rotation, std::array<float, 3> translation, float scale) {
    Transform transform;
    transform.rotation = rotation;
    transform.translation = translation;
    transform.scale = scale;
    return transform;
}

// Copies the fixed set of corners into the vector that PlacementMatrix takes.
std::vector<PlacementBox::Point> Vertices(const Matrix4& placement) {
    const auto corners = PlacementBox::Corners(placement);
    return {corners.begin(), corners.end()};
}

// q and -q are the same rotation.
void ExpectSameTransform(const Transform& read, const Transform& expected) {
    // When the w components differ in sign, the expected rotation is negated before comparing, so
    // {0, -0.38, 0, -0.92} matches {0, 0.38, 0, 0.92}.
    const float sign = (read.rotation[3] < 0) == (expected.rotation[3] < 0) ? 1.0f : -1.0f;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(read.rotation[i], sign * expected.rotation[i], 1e-5f) << "rotation " << i;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(read.translation[i], expected.translation[i], 1e-5f) << "translation " << i;
    }
    // Compared with its sign, so the mirrored box has to read back as -0.5, not 0.5.
    EXPECT_NEAR(read.scale, expected.scale, 1e-5f);
}

TEST(PlacementBoxTest, CornersPutTheOriginAndEdgeEndsAtThePlacementVertices) {
    const auto corners = PlacementBox::Corners(Matrix4::Identity());
    // These four positions carry the whole placement, counted from 0: the origin is at 2 and the
    // ends of the x, y and z edges are at 1, 3 and 6. Changing the order would change how existing
    // box files are read.
    EXPECT_EQ(corners[2], (PlacementBox::Point{0, 0, 0}));
    EXPECT_EQ(corners[1], (PlacementBox::Point{1, 0, 0}));
    EXPECT_EQ(corners[3], (PlacementBox::Point{0, 1, 0}));
    EXPECT_EQ(corners[6], (PlacementBox::Point{0, 0, 1}));
    EXPECT_EQ(PlacementBox::PlacementMatrix(Vertices(Matrix4::Identity())), Matrix4::Identity());

    // Every face is a side of the cube: its four corners share one coordinate.
    for (const auto& face : PlacementBox::Faces) {
        // Counts the axes on which the four corners agree. A side of the cube gives 1, while a
        // slanted cut such as (0,0,0), (1,1,0), (1,1,1), (0,0,1) gives 0.
        int shared = 0;
        for (int axis = 0; axis < 3; ++axis) {
            bool same = true;
            for (int corner : face) {
                same = same && corners[corner][axis] == corners[face[0]][axis];
            }
            shared += same;
        }
        EXPECT_EQ(shared, 1);
    }
}

TEST(PlacementBoxTest, BoxesOfTransformsReadBackAsThoseTransforms) {
    const Transform cases[] = {
        Make({0, 0, 0, 1}, {0.5f, 0.5f, 0.5f}, 1.0f),
        Transform{},
        Make(Turn(45, 0, 1, 0), {0.5f, 0.5f, 0.5f}, 0.35f),
        Make(Turn(180, 1, 0, 0), {0.5f, 0.1f, 0.5f}, 0.2f),
        Make(Turn(-90, 0, 0, 1), {0.9f, 0.5f, 0.5f}, 0.2f),
        Make(Turn(123, 1, -2, 0.5), {-3.0f, 4.0f, 0.01f}, 0.3f),
        // A mirrored box: a negative uniform scale.
        Make(Turn(30, 0, 1, 0), {0.25f, 0.5f, 0.75f}, -0.5f),
    };
    for (const Transform& transform : cases) {
        SCOPED_TRACE(testing::PrintToString(transform.rotation) + " scale " +
                     std::to_string(transform.scale));
        const Matrix4 placement = PlacementBox::PlacementMatrix(Vertices(transform.ToMatrix()));
        const PlacementBox::ReadBack read = PlacementBox::TransformOf(placement);
        // Stops before the transform is dereferenced and prints the reason for the refusal.
        ASSERT_TRUE(read.transform) << read.problem;
        ExpectSameTransform(*read.transform, transform);
    }
}

// A box written by a modelling program with six decimals still reads as the cube it was.
TEST(PlacementBoxTest, SixDecimalBoxReadsAsACube) {
    const Transform transform = Make(Turn(37, 0.3, 1, 0.2), {0.41f, 0.12f, 0.77f}, 0.05f);
    std::vector<PlacementBox::Point> vertices = Vertices(transform.ToMatrix());
    for (auto& vertex : vertices) {
        for (float& coordinate : vertex) {
            // Rounding moves a coordinate by up to 0.0000005, which is a hundred-thousandth of the
            // 0.05 edge, so the cube check has to tolerate small differences in length and angle.
            coordinate = static_cast<float>(std::round(coordinate * 1e6) / 1e6);
        }
    }
    const PlacementBox::ReadBack read =
        PlacementBox::TransformOf(PlacementBox::PlacementMatrix(vertices));
    ASSERT_TRUE(read.transform) << read.problem;
    EXPECT_NEAR(read.transform->scale, 0.05f, 1e-5f);
}

TEST(PlacementBoxTest, BoxesThatAreNoCubeSayHow) {
    // The y edge leans 10 degrees towards x, keeping its length.
    Matrix4 sheared = Matrix4::Identity();
    // Elements 4 and 5 are the x and y parts of the y edge, here the sine and cosine of 10
    // degrees. Their squares add up to 1, so the length check finds nothing and the angle check
    // must refuse the box.
    sheared[4] = 0.17364818f;
    sheared[5] = 0.98480775f;
    Matrix4 stretched = Matrix4::UniformScale(0.5f);
    // Lengthens the x edge alone and leaves the right angles intact, so this case can fail on
    // length only. The message lists the edges in x, y, z order.
    stretched[0] = 0.6f;
    const struct {
        const char* name;
        Matrix4 placement;
        const char* problem;
    } cases[] = {
        {"sheared", sheared, "its edges are not at right angles"},
        {"stretched", stretched, "its edges are 0.6, 0.5 and 0.5 long, not of one length"},
        {"flat", Matrix4::Zero(), "its edges have no usable length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlacementBox::ReadBack read = PlacementBox::TransformOf(c.placement);
        // A refusal is an empty transform together with a problem text, so both are checked.
        EXPECT_FALSE(read.transform);
        EXPECT_EQ(read.problem, c.problem);
    }
}

}  // namespace
