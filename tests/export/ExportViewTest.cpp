#include "export/ExportView.h"

#include "export/FrameContent.h"
#include "models/Model.h"
#include "rendering/GraphicsFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr float drawnNear = 0.001f;
constexpr float drawnFar = 600.0f;
// Half the view's height at depth 1 under a vertical field of view of 45 degrees.
const double spreadY = std::tan(std::numbers::pi / 8.0);

// A square of side 2 * half in the plane y = 0, facing +y, centred on the origin.
Model::Mesh Floor(float half, bool withBounds) {
    Model::Mesh mesh;
    mesh.vertices = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
    Model::Triangle triangle;
    triangle.normals = {{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}};
    triangle.indices = {0, 2, 1};
    mesh.triangles.push_back(triangle);
    triangle.indices = {0, 3, 2};
    mesh.triangles.push_back(triangle);
    if (withBounds) {
        mesh.FitBounds();
    }
    return mesh;
}

struct Placed {
    float x, y, z;
    int scaleLevel = 0;
};

ExportView ViewOf(const Model::Mesh& mesh, const std::vector<Placed>& placements,
                  double levelOneScale = 1.0) {
    GraphicsFrame frame(64, 64);
    frame.SetLight({0.0f, 3.0f, 4.0f, 0.0f});
    frame.SetLevelScale(1, levelOneScale);
    for (const Placed& p : placements) {
        DrawItem item;
        item.matrixIndex = frame.AddMatrix(Matrix4::Translation(p.x, p.y, p.z));
        item.mesh = &mesh;
        item.scaleLevel = p.scaleLevel;
        frame.AddDrawItem(item);
    }
    const FrameContent content(frame);
    return ExportView::Of(content, Matrix4::Perspective(45.0f, 4.0f / 3.0f, drawnNear, drawnFar));
}

}  // namespace

// What counts is what the view shows, as the drawing clipped it: the planes must enclose it,
// and the near plane must not fall back to the drawing's own because something reaches behind
// the viewer or lies outside the view.
TEST(ExportViewTest, ClipPlanesComeFromTheDepthsTheViewShows) {
    struct Case {
        std::string what;
        float half;
        std::vector<Placed> placements;
        double levelOneScale;
        double nearest;
        double farthest;
    };
    const double floorSeen = 1.0 / spreadY;
    const std::vector<Case> cases = {
        {"a small floor ahead", 0.5f, {{0, -1, -10}}, 1.0, 9.5, 10.5},
        {"a floor reaching behind the viewer, seen from where the view meets it",
         50.0f,
         {{0, -1, 0}},
         1.0,
         floorSeen,
         50.0},
        {"behind the viewer and beyond the far plane are not drawn",
         0.5f,
         {{0, -1, 10}, {0, -1, -3}, {0, -1, -700}},
         1.0,
         2.5,
         3.5},
        {"off to the side is not drawn", 0.5f, {{100, 0, -5}, {0, -1, -20}}, 1.0, 19.5, 20.5},
        {"through the drawing's near plane",
         0.5f,
         {{0, 0, 0.2f}, {0, -1, -5}},
         1.0,
         drawnNear,
         5.5},
        {"a far level at its true distance", 0.5f, {{0, -1, -5}, {0, 0, -2, 1}}, 100.0, 4.5, 250.0},
    };
    for (const bool withBounds : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what + (withBounds ? "" : ", mesh without bounds"));
            const Model::Mesh mesh = Floor(c.half, withBounds);
            const ExportView view = ViewOf(mesh, c.placements, c.levelOneScale);
            EXPECT_NEAR(view.nearestDepth, c.nearest, 1e-4 * c.nearest);
            EXPECT_NEAR(view.farthestDepth, c.farthest, 1e-4 * c.farthest);
            EXPECT_NEAR(view.znear, ExportView::nearShare * c.nearest, 1e-4 * c.nearest);
            EXPECT_GE(view.zfar, c.farthest);
            EXPECT_LE(view.zfar, 1.02 * c.farthest);
        }
    }
}

TEST(ExportViewTest, AFrameThatDrawsNothingKeepsTheDrawingsPlanesAndFieldOfView) {
    const Model::Mesh mesh = Floor(0.5f, true);
    const ExportView view = ViewOf(mesh, {{0, 0, 10}});
    EXPECT_EQ(view.nearestDepth, 0.0);
    EXPECT_NEAR(view.znear, drawnNear, 1e-7);
    // The far plane is read back from float elements that nearly cancel.
    EXPECT_NEAR(view.zfar, drawnFar, 0.05 * drawnFar);
    EXPECT_NEAR(view.yfov, std::numbers::pi / 4.0, 1e-6);
    EXPECT_NEAR(view.aspectRatio, 4.0 / 3.0, 1e-6);
    EXPECT_FLOAT_EQ(view.towardsLight.y, 0.6f);
    EXPECT_FLOAT_EQ(view.towardsLight.z, 0.8f);
}
