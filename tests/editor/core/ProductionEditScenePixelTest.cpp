/*
 * Renders one frame of the edit scene into an offscreen context and looks for exact line colours
 * at the places where the cube edges should appear. The test projects the edges itself, with the
 * same view-projection matrix that the renderer receives, so expected and drawn positions agree.
 * Parent edges are checked at their midpoints, child edges only where no parent line is near.
 * Where no offscreen context can be created, the test is skipped.
 */
#include "editor/core/EditView.h"
#include "editor/core/ProductionEditScene.h"

#include "rendering/FrameRenderer.h"
#include "tests/editor/core/SceneFixture.h"
#include "tests/support/OffscreenContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

constexpr int viewSize = 160;
using Pixel = std::array<std::uint8_t, 4>;
using Rgb = std::array<int, 3>;

struct ScreenPoint {
    float x, y;  // pixels from the bottom-left corner
};

// The unit cube's edges as corner pairs, in the scene's order: the x, y and z axis edges first.
constexpr int cubeEdges[12][2][3] = {
    {{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 1}},
    {{1, 0, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 1, 0}}, {{1, 0, 1}, {1, 1, 1}}, {{0, 0, 1}, {0, 1, 1}},
    {{0, 1, 0}, {1, 1, 0}}, {{1, 1, 0}, {1, 1, 1}}, {{1, 1, 1}, {0, 1, 1}}, {{0, 1, 1}, {0, 1, 0}},
};

// The nearest point is found by projecting p onto the line and clamping t to the segment's ends.
// For a = (0, 0), b = (10, 0) and p = (13, 4), t is clamped from 1.3 to 1 and the distance is 5. A
// segment of no length counts as the point a.
float SegmentDistance(ScreenPoint p, ScreenPoint a, ScreenPoint b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    const float t = length2 > 0.0f
                        ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0f, 1.0f)
                        : 0.0f;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

class ProductionEditScenePixelTest : public SceneFixture {
protected:
    ScreenPoint Project(const Matrix4& model, const int (&corner)[3]) const {
        const Vector4 clip = Multiply(viewProjection, model) *
                             Vector4{static_cast<float>(corner[0]), static_cast<float>(corner[1]),
                                     static_cast<float>(corner[2]), 1.0f};
        // Dividing by w gives -1 to 1, which is mapped to 0 to viewSize: a clip position of 0
        // lands on pixel 80.
        return {(clip.x / clip.w + 1.0f) * 0.5f * viewSize,
                (clip.y / clip.w + 1.0f) * 0.5f * viewSize};
    }

    ScreenPoint Midpoint(const Matrix4& model, int edge) const {
        const ScreenPoint a = Project(model, cubeEdges[edge][0]);
        const ScreenPoint b = Project(model, cubeEdges[edge][1]);
        return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
    }

    // Whether a pixel of exactly this colour lies within a pixel of the point.
    ::testing::AssertionResult ExactColourNear(ScreenPoint point, const Rgb& colour) const {
        std::ostringstream seen;
        // Searches 3 by 3 pixels, since rasterising may put a line one pixel beside the computed
        // point. Alpha is not compared.
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const Pixel pixel =
                    context->Pixel(static_cast<int>(point.x) + dx, static_cast<int>(point.y) + dy);
                if (pixel[0] == colour[0] && pixel[1] == colour[1] && pixel[2] == colour[2]) {
                    return ::testing::AssertionSuccess();
                }
                seen << " (" << int{pixel[0]} << "," << int{pixel[1]} << "," << int{pixel[2]}
                     << ")";
            }
        }
        return ::testing::AssertionFailure()
               << "near (" << point.x << ", " << point.y << ") only" << seen.str();
    }

    // Created inside the test because creation can throw. As a member it outlives the test's local
    // renderer.
    std::optional<OffscreenContext> context;
    Matrix4 viewProjection;
};

// An orthographic view from the side of the origin corner, so that the red, green and blue
// edges are the nearest lines and the selected child's magenta box shows inside the parent's.
TEST_F(ProductionEditScenePixelTest, FrameShowsGreyBackgroundAndExactLineColours) {
    try {
        context.emplace(viewSize, viewSize);
    } catch (const std::exception& error) {
        GTEST_SKIP() << error.what();
    }
    AddChild(At(0.5f, 0.5f, 0.5f, 0.5f));
    OpenScene().Select(0);
    const float eye[3] = {-1.0f, -0.8f, -0.6f};
    const float length = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
    // The shortest turn of +z onto the eye direction.
    const HomeView side{
        NormalizeQuaternion({-eye[1] / length, eye[0] / length, 0.0f, 1.0f + eye[2] / length}),
        Projection::Orthographic, false};
    EditView view(*scene, side);
    view.Resize(viewSize, viewSize);
    viewProjection = view.ViewProjection();
    FrameRenderer renderer;
    renderer.Render(scene->Frame(), viewProjection);

    const Pixel corner = context->Pixel(0, 0);
    // The background grey of 0.6 is 153 of 255.
    EXPECT_EQ((Rgb{corner[0], corner[1], corner[2]}), (Rgb{153, 153, 153}));

    const Matrix4 parentBox = Matrix4::Identity();
    const Rgb axisColours[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_TRUE(ExactColourNear(Midpoint(parentBox, axis), axisColours[axis])) << axis;
    }
    // The child's edges whose middles lie clear of the parent's lines.
    const Matrix4& childBox = production->EngineProduction()->Children()[0].matrix;
    int checked = 0;
    for (int edge = 0; edge < 12; ++edge) {
        const ScreenPoint middle = Midpoint(childBox, edge);
        float clearance = viewSize;
        for (int other = 0; other < 12; ++other) {
            clearance =
                std::min(clearance, SegmentDistance(middle, Project(parentBox, cubeEdges[other][0]),
                                                    Project(parentBox, cubeEdges[other][1])));
        }
        // Keeps the searched pixels away from parent lines, which could cover the magenta.
        if (clearance > 4.0f) {
            EXPECT_TRUE(ExactColourNear(middle, {255, 0, 255})) << edge;
            ++checked;
        }
    }
    // Without a minimum count the test would pass even if every child edge had been skipped.
    EXPECT_GE(checked, 6);
}

}  // namespace
