#include "editor/core/EditView.h"

#include "editor/core/Arcball.h"
#include "tests/editor/core/SceneFixture.h"

#include <cmath>

namespace {

constexpr int viewWidth = 400;
constexpr int viewHeight = 300;
const PixelPosition centre{viewWidth / 2, viewHeight / 2};

void ExpectNear(const Vector4& actual, const Vector4& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

float Length(const Quaternion& q) {
    return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
}

class EditViewTest : public SceneFixture {
protected:
    EditView& OpenView(int home, int width = viewWidth, int height = viewHeight) {
        view.emplace(scene.has_value() ? *scene : OpenScene(), quadViewHomes[home]);
        view->Resize(width, height);
        return *view;
    }

    // Where a point of the production's space shows in the view, in window pixels.
    PixelPosition Project(const Vector4& point) const {
        const Vector4 clip = view->ViewProjection() * point;
        const float x = (clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(view->Width());
        const float y = (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(view->Height());
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }

    void Click(PixelPosition position) {
        ASSERT_TRUE(view->PressLeft(position, false));
        view->ReleaseLeft();
    }

    std::optional<EditView> view;
};

TEST_F(EditViewTest, HomeViewsLookAtTheCubeFromTheirSides) {
    struct Case {
        Vector4 eye;
        Vector4 up;
    };
    const Case cases[] = {
        {{2.17f, 0.51f, 1.59f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}},
        {{0.5f, -1.5f, 0.5f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}},
        {{-1.5f, 0.5f, 0.5f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}},
        {{0.5f, 0.5f, -1.5f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}},
    };
    for (int home = 0; home < 4; ++home) {
        SCOPED_TRACE(home);
        const EditView& v = OpenView(home);
        ExpectNear(v.Camera().Eye(), cases[home].eye, home == 0 ? 0.01f : 1e-5f);
        ExpectNear(v.Camera().Up(), cases[home].up, home == 0 ? 0.03f : 1e-5f);
        // The view matrix puts the target straight ahead at the camera's distance.
        ExpectNear(v.Camera().ViewMatrix() * v.Camera().target, {0.0f, 0.0f, -2.0f, 1.0f}, 1e-5f);
        EXPECT_EQ(v.Kind(), home == 0 ? Projection::Perspective : Projection::Orthographic);
    }
}

TEST(ArcballTest, TinyMovesAreNoTurnAndOthersAreUnitLength) {
    EXPECT_EQ(Arcball({200, 150}, {200, 150}, 400, 300), (Quaternion{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(Arcball({200, 150}, {201, 150}, 40000, 30000), (Quaternion{0.0f, 0.0f, 0.0f, 1.0f}));
    const PixelPosition moves[][2] = {
        {{200, 150}, {260, 150}}, {{10, 10}, {390, 290}},  {{-500, 150}, {900, 150}},
        {{0, 0}, {400, 0}},       {{200, 150}, {200, 20}},
    };
    for (const auto& move : moves) {
        EXPECT_NEAR(Length(Arcball(move[0], move[1], 400, 300)), 1.0f, 1e-6f);
    }
    // Dragging to the right turns about +y, dragging up about -x.
    EXPECT_GT(Arcball({200, 150}, {260, 150}, 400, 300)[1], 0.1f);
    EXPECT_LT(Arcball({200, 150}, {200, 90}, 400, 300)[0], -0.1f);
}

TEST_F(EditViewTest, WheelStopsAtTheClamps) {
    EditView& ortho = OpenView(1);
    ortho.TurnWheel(EditView::wheelNotch);
    EXPECT_NEAR(ortho.Zoom(), 1.0f / 0.9f, 1e-6f) << "forward zooms in";
    ortho.TurnWheel(100 * EditView::wheelNotch);
    EXPECT_EQ(ortho.Zoom(), EditView::maxZoom);
    ortho.TurnWheel(-200 * EditView::wheelNotch);
    EXPECT_EQ(ortho.Zoom(), EditView::minZoom);

    EditView& perspective = OpenView(0);
    perspective.TurnWheel(EditView::wheelNotch);
    EXPECT_NEAR(perspective.Camera().distance, 1.8f, 1e-6f) << "forward comes closer";
    perspective.TurnWheel(100 * EditView::wheelNotch);
    EXPECT_EQ(perspective.Camera().distance, EditView::minDistance);
    perspective.TurnWheel(-200 * EditView::wheelNotch);
    EXPECT_EQ(perspective.Camera().distance, EditView::maxDistance);
}

// In every view, zoomed in or not, a click on the projected centre of a child selects it. The
// window is wider than high, so the orthographic views' aspect ratio takes part.
TEST_F(EditViewTest, ClickOnAChildsProjectedCentrePicksItAtAnyZoom) {
    const Transform children[] = {At(0.5f, 0.5f, 0.5f, 0.1f), At(0.3f, 0.7f, 0.25f, 0.2f)};
    for (const Transform& transform : children) {
        AddChild(transform);
    }
    OpenScene();
    // Wheel turns that give zoom 1, 8 and 64 (distance 2, 0.25 and 0.1 in perspective).
    const int wheelTurns[] = {0, 2369, 4800};
    for (int home = 0; home < 4; ++home) {
        for (const int turn : wheelTurns) {
            OpenView(home, 500, 260).TurnWheel(turn);
            int picked = 0;
            for (int i = 0; i < 2; ++i) {
                const auto& t = children[i].translation;
                const PixelPosition at = Project({t[0], t[1], t[2], 1.0f});
                if (at.x < 0 || at.x >= view->Width() || at.y < 0 || at.y >= view->Height()) {
                    continue;
                }
                scene->Select(-1);
                Click(at);
                EXPECT_EQ(scene->Selected(), i) << "view " << home << " wheel " << turn;
                ++picked;
            }
            EXPECT_GE(picked, 1) << "view " << home << " wheel " << turn;
        }
    }
}

TEST_F(EditViewTest, ClickOnEmptySpaceClearsAndAClickThatMovesPicksNothing) {
    AddChild(At(0.5f, 0.5f, 0.5f, 0.2f));
    OpenScene().Select(0);
    OpenView(1);
    Click({5, 5});
    EXPECT_EQ(scene->Selected(), -1);
    ASSERT_TRUE(view->PressLeft(centre, false));
    view->Move({centre.x + 3, centre.y});
    view->ReleaseLeft();
    EXPECT_EQ(scene->Selected(), -1);
}

// The toolkit's events for a double-click: press, release, press, double-click, release. The
// first release has picked the child; the double-click takes that back and the last release
// picks nothing, so only the view changes.
TEST_F(EditViewTest, ADoubleClickOnlyRestoresTheView) {
    AddChild(At(0.5f, 0.5f, 0.5f, 0.2f));
    OpenScene();
    OpenView(1);
    view->TurnWheel(3 * EditView::wheelNotch);
    Click(centre);
    ASSERT_EQ(scene->Selected(), 0) << "the first click picks";
    ASSERT_TRUE(view->PressLeft(centre, false));
    view->DoubleClickLeft();
    view->ReleaseLeft();
    EXPECT_EQ(scene->Selected(), -1);
    EXPECT_EQ(view->Zoom(), 1.0f);
    // Single clicks pick again afterwards.
    Click(centre);
    EXPECT_EQ(scene->Selected(), 0);
}

// View 1 looks up from below with +x to the right: a Shift-right drag from the centre to the
// right edge and beyond moves the child until it touches x = 1.
TEST_F(EditViewTest, ShiftRightDragMovesToTheFaceAndNoFurther) {
    AddChild();
    OpenScene().Select(0);
    OpenView(1);
    ASSERT_TRUE(view->PressRight(centre, true, false));
    for (const int x : {250, 300, 350, 400, 480, 600}) {
        view->Move({x, centre.y});
    }
    view->ReleaseRight();
    EXPECT_NEAR(Stored(0).translation[0], 0.75f, 1e-4f);
    EXPECT_EQ(Stored(0).translation[1], 0.5f);
    EXPECT_EQ(Stored(0).translation[2], 0.5f);
}

TEST_F(EditViewTest, ControlRightDragFromTheCentreToTheEdgeScalesByRootTwo) {
    AddChild(At(0.5f, 0.5f, 0.5f, 0.4f));
    OpenScene().Select(0);
    OpenView(2);
    ASSERT_TRUE(view->PressRight(centre, false, true));
    view->Move({viewWidth, centre.y});
    view->ReleaseRight();
    EXPECT_NEAR(Stored(0).scale, 0.4f * std::sqrt(2.0f), 1e-5f);
}

TEST_F(EditViewTest, RightDragTurnsTheChildInsideTheCube) {
    AddChild(At(0.5f, 0.5f, 0.5f, 0.7f));
    OpenScene().Select(0);
    OpenView(0);
    ASSERT_TRUE(view->PressRight(centre, false, false));
    for (int x = centre.x; x <= viewWidth; x += 20) {
        view->Move({x, centre.y + (x - centre.x) / 4});
    }
    view->ReleaseRight();
    EXPECT_GT(TurnDegrees(Stored(0)), 1.0);
    EXPECT_NEAR(Length(Stored(0).rotation), 1.0f, 1e-5f);
    EXPECT_TRUE(InsideUnitCube(Stored(0)));
}

// The drag starts where the button went down, not where the pointer last hovered, and a lost
// capture ends it: later hover motion edits nothing.
TEST_F(EditViewTest, RightDragStartsAtThePressAndEndsWithTheCapture) {
    AddChild();
    OpenScene().Select(0);
    OpenView(1);
    view->Move({0, 0});
    ASSERT_TRUE(view->PressRight(centre, true, false));
    EXPECT_FALSE(view->PressLeft(centre, false)) << "a second press is ignored";
    view->Move({centre.x + 4, centre.y});
    EXPECT_NEAR(Stored(0).translation[0], 0.5f + 0.5f * 4 / viewWidth, 1e-6f);
    view->LoseCapture();
    EXPECT_FALSE(view->Dragging());
    const Transform before = Stored(0);
    view->Move({viewWidth, centre.y});
    EXPECT_EQ(Stored(0), before);
}

TEST_F(EditViewTest, LeftDragOrbitsOnlyWhereAllowedAndShiftPans) {
    OpenView(1);
    const OrbitCamera home = view->Camera();
    view->PressLeft(centre, false);
    EXPECT_FALSE(view->Move({centre.x + 50, centre.y}));
    view->ReleaseLeft();
    EXPECT_EQ(view->Camera(), home);

    view->PressLeft(centre, true);
    EXPECT_TRUE(view->Move({centre.x + 40, centre.y}));
    view->ReleaseLeft();
    // The cube moves with the pointer: the target goes the other way along the view's right.
    EXPECT_NEAR(view->Camera().target.x, 0.5f - 0.5f * 40 / viewWidth, 1e-6f);

    OpenView(0);
    view->PressLeft(centre, false);
    EXPECT_TRUE(view->Move({centre.x + 50, centre.y - 30}));
    view->ReleaseLeft();
    EXPECT_NE(view->Camera().orientation, quadViewHomes[0].orientation);
    EXPECT_NEAR(Length(view->Camera().orientation), 1.0f, 1e-6f);
}

TEST_F(EditViewTest, RestoreHomeResetsCameraAndZoom) {
    OpenView(3);
    view->TurnWheel(5 * EditView::wheelNotch);
    view->PressLeft(centre, true);
    view->Move({10, 10});
    view->ReleaseLeft();
    view->RestoreHome();
    EXPECT_EQ(view->Zoom(), 1.0f);
    EXPECT_EQ(view->Camera(), OrbitCamera{quadViewHomes[3].orientation});
}

// A unit of the production's space covers as many pixels across as up, at any window shape.
TEST_F(EditViewTest, OrthographicViewsKeepTheAspectRatio) {
    for (const auto& [width, height] : {std::pair{400, 200}, std::pair{200, 400}}) {
        const Matrix4 p = OpenView(2, width, height).ProjectionMatrix();
        EXPECT_FLOAT_EQ(p[0] * static_cast<float>(width), p[5] * static_cast<float>(height));
        // The whole cube stays in sight along the smaller side.
        EXPECT_FLOAT_EQ(std::max(p[0], p[5]), 1.0f / EditView::orthoHalfExtent);
    }
}

}  // namespace
