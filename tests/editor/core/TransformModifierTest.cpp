#include "editor/core/TransformModifier.h"

#include "tests/editor/core/SceneFixture.h"

#include <functional>
#include <limits>
#include <string>

namespace {

constexpr float fitResolution = 1e-4f;
const float infinity = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();

// A quaternion holds the sine and cosine of half the turn, hence 360 instead of 180 in the
// conversion to radians. 90 degrees gives z = w = 0.707; above 180 degrees w is negative.
Quaternion TurnAboutZ(double degrees) {
    const double half = degrees * 3.14159265358979323846 / 360.0;
    return {0.0f, 0.0f, static_cast<float>(std::sin(half)), static_cast<float>(std::cos(half))};
}

class FittedEditTest : public SceneFixture {};

// Each edit starts from one child of the given transform; the result must be the expected one
// and inside the parent's cube.
TEST_F(FittedEditTest, EditsAreShortenedToTheUnitCube) {
    struct Case {
        std::string name;
        Transform start;
        // Takes the scene as an argument because the table is built before the scene of its case
        // is opened.
        std::function<void(ProductionEditScene&)> edit;
        std::array<float, 3> translation;
        float scale;
        double turnDegrees;
    };
    // The largest turn about z that keeps a centred child of scale 0.8 inside:
    // 0.4 (cos a + sin a) = 0.5.
    const double widestTurn =
        std::asin(1.25 / std::sqrt(2.0)) * 180.0 / 3.14159265358979323846 - 45.0;
    // A centred child of scale s spans 0.5 - s/2 to 0.5 + s/2, so at scale 0.5 its centre may lie
    // between 0.25 and 0.75. For the turn, cos a + sin a = sqrt(2) sin(a + 45), which gives
    // asin(0.884) - 45, about 17.1 degrees.
    const Case cases[] = {
        {"move x stops at the face",
         At(0.5f, 0.5f, 0.5f, 0.5f),
         [](auto& s) {
             // The full move would put the centre at 0.9 and the far face at 1.15; 0.25 of the 0.4
             // fits.
             s.TranslateSelected({0.4f, 0.0f, 0.0f});
         },
         {0.75f, 0.5f, 0.5f},
         0.5f,
         0.0},
        {"each axis is fitted on its own",
         At(0.5f, 0.5f, 0.5f, 0.5f),
         [](auto& s) {
             // x is cut to 0.25 but y keeps its whole 0.1. One common fraction, 0.625, would have
             // left y at 0.5625.
             s.TranslateSelected({0.4f, 0.1f, 0.0f});
         },
         {0.75f, 0.6f, 0.5f},
         0.5f,
         0.0},
        {"move down stops at the floor",
         At(0.5f, 0.5f, 0.5f, 0.5f),
         [](auto& s) {
             s.TranslateSelected({0.0f, 0.0f, -2.0f});
         },
         {0.5f, 0.5f, 0.25f},
         0.5f,
         0.0},
        {"scale x3 stops at the faces",
         At(0.5f, 0.5f, 0.5f, 0.5f),
         [](auto& s) { s.ScaleSelected(3.0f); },
         {0.5f, 0.5f, 0.5f},
         1.0f,
         0.0},
        {"a child at a face does not grow",
         At(0.75f, 0.5f, 0.5f, 0.5f),
         [](auto& s) { s.ScaleSelected(1.5f); },
         {0.75f, 0.5f, 0.5f},
         0.5f,
         0.0},
        {"a child at a face shrinks",
         At(0.75f, 0.5f, 0.5f, 0.5f),
         [](auto& s) { s.ScaleSelected(0.5f); },
         {0.75f, 0.5f, 0.5f},
         0.25f,
         0.0},
        {"45 degrees at scale 0.5 turn fully",
         At(0.5f, 0.5f, 0.5f, 0.5f),
         [](auto& s) { s.RotateSelected(TurnAboutZ(45.0)); },
         {0.5f, 0.5f, 0.5f},
         0.5f,
         45.0},
        {"45 degrees at scale 0.8 are shortened",
         At(0.5f, 0.5f, 0.5f, 0.8f),
         [](auto& s) { s.RotateSelected(TurnAboutZ(45.0)); },
         {0.5f, 0.5f, 0.5f},
         0.8f,
         widestTurn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene is opened on the children in place at that time, so it has to be closed before
        // they are replaced.
        scene.reset();
        while (!production->Transforms().empty()) {
            world.RemoveChild(production, 0);
        }
        AddChild(c.start);
        // The production was emptied first, so the new child has index 0.
        OpenScene().Select(0);
        c.edit(*scene);
        const Transform& result = Stored(0);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(result.translation[axis], c.translation[axis], fitResolution);
        }
        EXPECT_NEAR(result.scale, c.scale, fitResolution);
        // acos is steep near 1: a w just one float step below 1 already reads as about 0.04
        // degrees, so a much tighter tolerance would fail on rounding.
        EXPECT_NEAR(TurnDegrees(result), c.turnDegrees, 0.05);
        // Tested apart from the values, since a result within the tolerance could still stick out
        // of the cube by a little.
        EXPECT_TRUE(InsideUnitCube(result));
    }
}

// Halving again and again, as a long drag towards the centre does, ends at the smallest scale
// the world can draw; the child can grow from there.
TEST_F(FittedEditTest, ShrinkingStopsAtTheSmallestScale) {
    AddChild(At(0.5f, 0.5f, 0.5f, 0.5f));
    OpenScene().Select(0);
    for (int i = 0; i < 40; ++i) {
        scene->ScaleSelected(0.5f);
    }
    EXPECT_FLOAT_EQ(Stored(0).scale, ProductionEditScene::minimumScale);
    scene->ScaleSelected(2.0f);
    EXPECT_FLOAT_EQ(Stored(0).scale, 2.0f * ProductionEditScene::minimumScale);
}

// Two turns of 120 degrees store a quaternion with w < 0. Its inverse, as "Reset" forms it,
// must still turn the child back to no rotation.
TEST_F(FittedEditTest, ResetAfterTwoThirdTurnsGivesNoRotation) {
    AddChild();
    OpenScene().Select(0);
    // All four components are sin 60 = 0.866, so normalizing makes each 0.5. That is a turn of 120
    // degrees about the cube's diagonal, which maps a cube onto itself and leaves the fit nothing
    // to cut.
    const float third = static_cast<float>(std::sin(60.0 * 3.14159265358979323846 / 180.0));
    const Quaternion turn = NormalizeQuaternion({third, third, third, 0.5f * std::sqrt(3.0f)});
    scene->RotateSelected(turn);
    // The second turn makes 240 degrees: w becomes 0.5 * 0.5 - 3 * 0.5 * 0.5 = -0.5.
    scene->RotateSelected(turn);
    const Quaternion q = Stored(0).rotation;
    // If the stored quaternion had its sign flipped to w > 0, the rest would pass without covering
    // this case.
    ASSERT_LT(q[3], 0.0f) << "the case this test is about";
    const float length2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // The inverse negates the vector part and keeps w, divided by the squared length. Here it is
    // -0.5 in each component, the same turn as +0.5 in each: 120 degrees more, which completes the
    // circle.
    scene->RotateSelected({-q[0] / length2, -q[1] / length2, -q[2] / length2, q[3] / length2});
    EXPECT_NEAR(TurnDegrees(Stored(0)), 0.0, 0.05);
}

TEST(RotationTransformModifierTest, MinusIdentityAndFractionZeroLeaveTheRotation) {
    Transform transform;
    transform.rotation = TurnAboutZ(30.0);
    const Transform before = transform;
    // Taken literally, w = -1 is a turn of 360 degrees, and the zero vector part gives no axis for
    // it. The comparison is exact, so not even rounding may touch the rotation.
    RotationTransformModifier(Quaternion{0.0f, 0.0f, 0.0f, -1.0f}).Apply(transform, 1.0f);
    EXPECT_EQ(transform, before);
    RotationTransformModifier(TurnAboutZ(90.0)).Apply(transform, 0.0f);
    EXPECT_EQ(transform, before);
}

// q and -q are one rotation, so applying either in full gives the same result.
TEST(RotationTransformModifierTest, NegatedQuaternionTurnsTheSame) {
    const Quaternion q = TurnAboutZ(250.0);
    // Half of 250 degrees is 125, whose cosine is -0.574. Without a negative w the negated copy
    // below would not be the unusual one.
    ASSERT_LT(q[3], 0.0f);
    Transform a, b;
    RotationTransformModifier(q).Apply(a, 1.0f);
    RotationTransformModifier({-q[0], -q[1], -q[2], -q[3]}).Apply(b, 1.0f);
    // The matrices are compared, not the quaternions, because a and b may hold opposite signs for
    // the same rotation.
    const Matrix4 ma = a.ToMatrix(), mb = b.ToMatrix();
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(ma[i], mb[i], 1e-6) << i;
    }
    // 250 degrees one way is 110 degrees the other way, and TurnDegrees gives the shorter of the
    // two.
    EXPECT_NEAR(SceneFixture::TurnDegrees(a), 110.0, 1e-3);
}

// Nothing fits, so the transform stays exactly as it was instead of taking a NaN.
TEST_F(FittedEditTest, AmountsThatNeverFitLeaveTheTransformUnchanged) {
    const std::function<void(ProductionEditScene&)> edits[] = {
        [](auto& s) {
            // Shortening cannot rescue such an amount: any positive fraction of infinity is
            // infinite, and zero times infinity is NaN.
            s.TranslateSelected({infinity, 0.0f, 0.0f});
        },
        [](auto& s) {
            // Mixes a good axis with an infinite and a NaN one, so neither may spoil the stored
            // translation.
            s.TranslateSelected({0.0f, -infinity, notANumber});
        },
        [](auto& s) { s.ScaleSelected(infinity); },
        [](auto& s) { s.ScaleSelected(notANumber); },
        [](auto& s) {
            s.RotateSelected({notANumber, 0.0f, 0.0f, 1.0f});
        },
    };
    AddChild(At(0.4f, 0.5f, 0.6f, 0.5f));
    OpenScene().Select(0);
    const Transform before = Stored(0);
    // The edits follow one another on the same child, so each one also depends on its predecessor
    // having changed nothing.
    for (const auto& edit : edits) {
        edit(*scene);
        EXPECT_EQ(Stored(0), before);
    }
}

// A child from a world made elsewhere that sticks out of the cube on +x (its box spans x 0.65
// to 1.15) can be brought back in, but not pushed further out.
TEST_F(FittedEditTest, AChildStickingOutMovesBackInButNoFurtherOut) {
    const struct {
        const char* name;
        std::function<void(ProductionEditScene&)> edit;
        float x;
        float scale;
    } cases[] = {
        {"moved back in whole",
         [](auto& s) {
             s.TranslateSelected({-0.4f, 0.0f, 0.0f});
         },
         0.5f, 0.5f},
        {"moved part of the way in",
         [](auto& s) {
             // The box then spans 0.55 to 1.05. It still sticks out, but less than before, so the
             // move is kept whole.
             s.TranslateSelected({-0.1f, 0.0f, 0.0f});
         },
         0.8f, 0.5f},
        {"not moved further out",
         [](auto& s) {
             // The centre could lie at 0.75 at most and is already at 0.9, so no part of a move
             // towards +x is taken.
             s.TranslateSelected({0.1f, 0.0f, 0.0f});
         },
         0.9f, 0.5f},
        {"shrunk", [](auto& s) { s.ScaleSelected(0.5f); }, 0.9f, 0.25f},
        {"not grown", [](auto& s) { s.ScaleSelected(2.0f); }, 0.9f, 0.5f},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        scene.reset();
        while (!production->Transforms().empty()) {
            world.RemoveChild(production, 0);
        }
        AddChild(At(0.9f, 0.5f, 0.5f, 0.5f));
        OpenScene().Select(0);
        test.edit(*scene);
        // InsideUnitCube is not asked here, as several results still stick out: halving the scale
        // at x = 0.9 leaves a box from 0.775 to 1.025.
        EXPECT_NEAR(Stored(0).translation[0], test.x, fitResolution);
        EXPECT_NEAR(Stored(0).scale, test.scale, fitResolution);
    }
}

TEST_F(FittedEditTest, EditsWithoutSelectionChangeNothing) {
    AddChild();
    // Opened without Select, so the edits below have no child to act on.
    OpenScene();
    scene->TranslateSelected({0.1f, 0.0f, 0.0f});
    scene->ScaleSelected(0.5f);
    scene->RotateSelected(TurnAboutZ(10.0));
    EXPECT_EQ(Stored(0), Transform{});
}

}  // namespace
