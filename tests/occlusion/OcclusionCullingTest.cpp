#include "occlusion/OcclusionCulling.h"

#include "math/Matrix.h"
#include "models/ModelFromObjFactory.h"
#include "rendering/DrawModel.h"
#include "rendering/GraphicsFrame.h"
#include "tests/models/ModelTestSupport.h"
#include "tests/rendering/SquareModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int width = 1024;
constexpr int height = 768;

const Matrix4& Projection() {
    static const Matrix4 projection =
        Matrix4::Perspective(45.0f, static_cast<float>(width) / height, 0.001f, 600.0f);
    return projection;
}

// A unit square facing the eye (+z), or away from it, placed with its lower left corner at
// (x, y, z) and scaled by `size`; the eye looks along -z.
struct Placed {
    float x;
    float y;
    float z;
    float size;
    float alpha = 1.0f;
    int level = 0;
    bool asLines = false;
    bool facingAway = false;

    Matrix4 ModelView() const {
        const Matrix4 scaled = Multiply(Matrix4::Translation(x, y, z), Matrix4::UniformScale(size));
        return facingAway ? Multiply(Multiply(Matrix4::Translation(x + size, y, z),
                                              Matrix4::Rotation(std::numbers::pi_v<float>, 'y')),
                                     Matrix4::UniformScale(size))
                          : scaled;
    }
};

// A wall filling the picture two units ahead, and a square behind it in the middle.
constexpr Placed wall{-5.0f, -5.0f, -2.0f, 10.0f};
constexpr Placed behind{-0.5f, -0.5f, -4.0f, 1.0f};

Placed With(Placed placed, float alpha, int level, bool asLines = false, bool facingAway = false) {
    placed.alpha = alpha;
    placed.level = level;
    placed.asLines = asLines;
    placed.facingAway = facingAway;
    return placed;
}

struct Case {
    std::string name;
    std::vector<Placed> items;
    std::vector<bool> kept;
};

// The matrix index of each item left, which names the placed square it came from.
std::vector<bool> KeptAfterCulling(const std::vector<Placed>& items) {
    const auto square = SquareModel({nullptr});
    GraphicsFrame frame(16, 16);
    for (const Placed& placed : items) {
        DrawModel(square.get(), frame, placed.ModelView(), placed.alpha, placed.level,
                  placed.asLines);
    }
    OcclusionCulling culling;
    const OcclusionCulling::Figures figures = culling.Cull(frame, Projection(), width, height);
    std::vector<bool> kept(items.size(), false);
    std::uint32_t previous = 0;
    for (std::uint32_t i = 0; i < frame.ItemCount(); ++i) {
        const std::uint32_t placed = frame.GetItem(i).matrixIndex;
        EXPECT_TRUE(i == 0 || placed > previous) << "the items left keep their order";
        previous = placed;
        kept[placed] = true;
    }
    EXPECT_EQ(figures.items, items.size());
    EXPECT_EQ(figures.culledItems, items.size() - frame.ItemCount());
    EXPECT_EQ(figures.triangles, 2 * items.size());
    EXPECT_EQ(figures.culledTriangles, 2 * figures.culledItems);
    return kept;
}

TEST(OcclusionCullingTest, OnlyOpaqueFrontFacesOfTheSameOrALowerLevelHide) {
    const Case cases[] = {
        {"a nearer wall of its level hides it", {wall, behind}, {true, false}},
        {"a farther wall of its level hides nothing in front of it",
         {With(behind, 1.0f, 0), Placed{-5.0f, -5.0f, -8.0f, 40.0f}},
         {true, true}},
        // Each level is drawn over the levels before it, whatever the depths.
        {"a lower level's wall hides a higher level at any depth",
         {With(Placed{-5.0f, -5.0f, -3.0f, 10.0f}, 1.0f, 0),
          With(Placed{-0.25f, -0.25f, -1.0f, 0.5f}, 1.0f, 2)},
         {true, false}},
        {"a higher level's wall hides nothing of a lower level",
         {With(wall, 1.0f, 1), With(behind, 1.0f, 0)},
         {true, true}},
        {"a transparent wall hides nothing", {With(wall, 0.5f, 0), behind}, {true, true}},
        {"a wall drawn as lines hides nothing", {With(wall, 1.0f, 0, true), behind}, {true, true}},
        {"a wall seen from behind is not drawn and hides nothing",
         {With(wall, 1.0f, 0, false, true), behind},
         {true, true}},
        {"a transparent item behind a wall is hidden too",
         {wall, With(behind, 0.5f, 0)},
         {true, false}},
        {"an item seen through a gap between two walls stays",
         {Placed{-10.3f, -5.0f, -2.0f, 10.0f}, Placed{0.3f, -5.0f, -2.0f, 10.0f},
          Placed{-1.0f, -1.0f, -4.0f, 2.0f}},
         {true, true, true}},
        {"two walls that meet hide what is behind their seam",
         {Placed{-10.0f, -5.0f, -2.0f, 10.0f}, Placed{0.0f, -5.0f, -2.0f, 10.0f},
          Placed{-1.0f, -1.0f, -4.0f, 2.0f}},
         {true, true, false}},
        {"an item behind the camera plane stays",
         {wall, Placed{-0.5f, -0.5f, 3.0f, 1.0f}},
         {true, true}},
        {"an item wholly off screen is left out", {Placed{100.0f, 0.0f, -2.0f, 1.0f}}, {false}},
        {"an item far beyond the far plane is left out",
         {Placed{-0.5f, -0.5f, -3000.0f, 1.0f}},
         {false}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(KeptAfterCulling(test.items), test.kept);
    }
}

TEST(OcclusionCullingTest, AnItemCrossingTheCameraPlaneStaysBehindAnyWall) {
    const auto square = SquareModel({nullptr});
    GraphicsFrame frame(4, 4);
    DrawModel(square.get(), frame, wall.ModelView(), 1.0f, 0, false);
    // A square standing on edge, from behind the eye to beyond the wall.
    const Matrix4 crossing =
        Multiply(Matrix4::Translation(-0.5f, 0.0f, 1.0f),
                 Multiply(Matrix4::Rotation(-std::numbers::pi_v<float> / 2.0f, 'x'),
                          Matrix4::UniformScale(5.0f)));
    DrawModel(square.get(), frame, crossing, 1.0f, 0, false);
    OcclusionCulling culling;
    EXPECT_EQ(culling.Cull(frame, Projection(), width, height).culledItems, 0u);
    EXPECT_EQ(frame.ItemCount(), 2u);
}

// A floor from behind the eye to far ahead is kept whatever it covers, and is drawn into the
// depth picture by its triangles' parts beyond the near plane.
TEST(OcclusionCullingTest, AFloorReachingBehindTheEyeHidesWhatIsBelowIt) {
    const auto square = SquareModel({nullptr});
    GraphicsFrame frame(4, 4);
    // Facing up, one unit below the eye, from 50 units behind it to 50 ahead.
    const Matrix4 floor =
        Multiply(Matrix4::Translation(-50.0f, -1.0f, 50.0f),
                 Multiply(Matrix4::Rotation(-std::numbers::pi_v<float> / 2.0f, 'x'),
                          Matrix4::UniformScale(100.0f)));
    DrawModel(square.get(), frame, floor, 1.0f, 0, false);
    DrawModel(square.get(), frame, Placed{-0.5f, -3.5f, -10.0f, 1.0f}.ModelView(), 1.0f, 0, false);
    DrawModel(square.get(), frame, Placed{-0.5f, 0.5f, -10.0f, 1.0f}.ModelView(), 1.0f, 0, false);
    OcclusionCulling culling;
    const OcclusionCulling::Figures figures = culling.Cull(frame, Projection(), width, height);
    EXPECT_EQ(figures.occluders, 2u) << "the floor and the square above it";
    ASSERT_EQ(frame.ItemCount(), 2u) << "the square below the floor is culled";
    EXPECT_EQ(frame.GetItem(0).matrixIndex, 0u);
    EXPECT_EQ(frame.GetItem(1).matrixIndex, 2u) << "the square above the floor stays";
}

TEST(OcclusionCullingTest, AMeshOfUnknownBoundsIsAlwaysKept) {
    Model::Mesh unknown = Rectangle(-0.5f, -0.5f, 0.5f, 0.5f, nullptr);
    ASSERT_FALSE(unknown.HasBounds());
    const auto square = SquareModel({nullptr});
    GraphicsFrame frame(4, 4);
    DrawModel(square.get(), frame, wall.ModelView(), 1.0f, 0, false);
    DrawItem item;
    item.mesh = &unknown;
    item.matrixIndex = frame.AddMatrix(behind.ModelView());
    frame.AddDrawItem(item);
    OcclusionCulling culling;
    culling.Cull(frame, Projection(), width, height);
    EXPECT_EQ(frame.ItemCount(), 2u);

    unknown.FitBounds();
    culling.Cull(frame, Projection(), width, height);
    EXPECT_EQ(frame.ItemCount(), 1u);
}

// Items [first, end) of a case grouped in the frame under the box around them.
struct Span {
    std::size_t first;
    std::size_t end;
};

struct GroupedCase {
    std::string name;
    std::vector<Placed> items;
    std::vector<Span> groups;  // outer before inner
    std::vector<bool> kept;
};

GraphicsFrame::ItemGroup BoxAround(const std::vector<Placed>& items, Span span) {
    std::array<float, 3> low{}, high{};
    for (std::size_t i = span.first; i < span.end; ++i) {
        const Placed& placed = items[i];
        const std::array<float, 3> from{placed.x, placed.y, placed.z};
        const std::array<float, 3> to{placed.x + placed.size, placed.y + placed.size, placed.z};
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = i == span.first ? from[axis] : std::min(low[axis], from[axis]);
            high[axis] = i == span.first ? to[axis] : std::max(high[axis], to[axis]);
        }
    }
    GraphicsFrame::ItemGroup box{};
    for (int axis = 0; axis < 3; ++axis) {
        box.centre[axis] = 0.5f * (low[axis] + high[axis]);
        box.half[axis] = 0.5f * (high[axis] - low[axis]);
    }
    return box;
}

std::vector<bool> KeptAfterCulling(const GroupedCase& test) {
    const auto square = SquareModel({nullptr});
    GraphicsFrame frame(16, 16);
    std::vector<std::uint32_t> open;
    std::size_t next = 0;
    for (std::size_t i = 0; i <= test.items.size(); ++i) {
        while (!open.empty() && test.groups[open.back()].end <= i) {
            frame.CloseGroup(static_cast<std::uint32_t>(open.back()));
            open.pop_back();
        }
        for (; next < test.groups.size() && test.groups[next].first == i; ++next) {
            const GraphicsFrame::ItemGroup box = BoxAround(test.items, test.groups[next]);
            EXPECT_EQ(frame.OpenGroup(0, box.centre, box.half), next);
            open.push_back(static_cast<std::uint32_t>(next));
        }
        if (i < test.items.size()) {
            DrawModel(square.get(), frame, test.items[i].ModelView(), 1.0f, 0, false);
        }
    }
    OcclusionCulling culling;
    const OcclusionCulling::Figures figures = culling.Cull(frame, Projection(), width, height);
    std::vector<bool> kept(test.items.size(), false);
    for (std::uint32_t i = 0; i < frame.ItemCount(); ++i) {
        kept[frame.GetItem(i).matrixIndex] = true;
    }
    EXPECT_EQ(figures.culledItems, test.items.size() - frame.ItemCount());
    EXPECT_EQ(figures.culledTriangles, 2 * figures.culledItems);
    return kept;
}

TEST(OcclusionCullingTest, AGroupGoesWholeWhereItsBoxIsHiddenAndIsLookedIntoElsewhere) {
    // A wall over the left half of the picture.
    constexpr Placed leftWall{-10.0f, -5.0f, -2.0f, 10.0f};
    constexpr Placed hiddenLeft{-1.5f, -0.5f, -4.0f, 1.0f};
    constexpr Placed hiddenFarLeft{-2.5f, 0.5f, -5.0f, 1.0f};
    constexpr Placed seenRight{0.5f, -0.5f, -4.0f, 1.0f};
    const GroupedCase cases[] = {
        {"a group behind a wall goes whole",
         {wall, behind, Placed{-1.0f, 0.0f, -6.0f, 1.0f}},
         {{1, 3}},
         {true, false, false}},
        {"a group partly beside a wall has its items tested one by one",
         {leftWall, hiddenLeft, seenRight},
         {{1, 3}},
         {true, false, true}},
        {"a hidden group within a seen one goes whole",
         {leftWall, seenRight, hiddenLeft, hiddenFarLeft},
         {{1, 4}, {2, 4}},
         {true, true, false, false}},
        {"a group reaching behind the eye is looked into",
         {wall, behind, Placed{-0.5f, -0.5f, 3.0f, 1.0f}},
         {{1, 3}},
         {true, false, true}},
        {"a group and its items beside the picture are left out",
         {Placed{100.0f, 0.0f, -2.0f, 1.0f}, Placed{102.0f, 0.0f, -2.0f, 1.0f}},
         {{0, 2}},
         {false, false}},
    };
    for (const GroupedCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(KeptAfterCulling(test), test.kept);
    }
}

// A solid of many triangles is drawn into the depth picture by the outline of its piece, at
// the cost of a few triangles, and hides what is behind it.
TEST(OcclusionCullingTest, AFineSphereHidesWhatIsBehindItWithFewTrianglesDrawn) {
    const OBJFile file = ReadObj(SphereObj(15, 24));
    const Model sphere = ModelFromObjFactory::ModelOf(*file.Objects().at(0));
    const Model::Mesh& mesh = sphere.Meshes().at(0);
    ASSERT_EQ(mesh.pieces.size(), 1u);
    const auto square = SquareModel({nullptr});
    GraphicsFrame frame(4, 4);
    DrawModel(&sphere, frame, Matrix4::Translation(0.0f, 0.0f, -3.0f), 1.0f, 0, false);
    DrawModel(square.get(), frame, behind.ModelView(), 1.0f, 0, false);
    DrawModel(square.get(), frame, Placed{1.5f, -0.5f, -4.0f, 1.0f}.ModelView(), 1.0f, 0, false);
    OcclusionCulling culling;
    const OcclusionCulling::Figures figures = culling.Cull(frame, Projection(), width, height);
    EXPECT_EQ(figures.occluders, 2u);
    EXPECT_LT(figures.occluderCost * 20, mesh.triangles.size()) << "with the square beside it";
    ASSERT_EQ(frame.ItemCount(), 2u) << "the square behind the sphere is culled";
    EXPECT_EQ(frame.GetItem(0).mesh, &mesh);
    EXPECT_EQ(frame.GetItem(1).matrixIndex, 2u) << "the square beside it stays";

    // Around the eye, it is drawn by its triangles, and counts them all.
    GraphicsFrame around(4, 4);
    DrawModel(&sphere, around, Matrix4::Translation(0.0f, 0.0f, -0.5f), 1.0f, 0, false);
    EXPECT_EQ(culling.Cull(around, Projection(), width, height).occluderCost,
              mesh.triangles.size());
}

// The renderer clips away what lies in front of the near plane: a solid that reaches there
// may show nothing where its piece, all beyond the plane, would be drawn.
TEST(OcclusionCullingTest, ASolidReachingInFrontOfTheNearPlaneHidesNothingByItsPiece) {
    const OBJFile file = ReadObj(
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
        "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
        "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 3 4 8 7\nf 2 3 7 6\nf 4 1 5 8\n");
    const Model cube = ModelFromObjFactory::ModelOf(*file.Objects().at(0));
    // A smaller box inside the cube, which unlike the cube's corners lies beyond the plane.
    Model::Mesh mesh = cube.Meshes().at(0);
    ASSERT_EQ(mesh.pieces.size(), 1u);
    Model::SolidPiece& piece = mesh.pieces[0];
    for (int corner = 0; corner < piece.cornerCount; ++corner) {
        for (float& coordinate : piece.corners[static_cast<std::size_t>(corner)]) {
            coordinate = coordinate == 0.0f ? 0.1f : 0.9f;
        }
    }
    // The cube, two units wide, from in front of the near plane at 0.001 to 2 units away: the
    // eye sees only its front face, which is clipped away.
    const Matrix4 nearCube =
        Multiply(Matrix4::Translation(-1.0f, -1.0f, -2.0005f), Matrix4::UniformScale(2.0f));
    const auto square = SquareModel({nullptr});
    GraphicsFrame frame(4, 4);
    DrawItem item;
    item.mesh = &mesh;
    item.matrixIndex = frame.AddMatrix(nearCube);
    frame.AddDrawItem(item);
    DrawModel(square.get(), frame, behind.ModelView(), 1.0f, 0, false);
    OcclusionCulling culling;
    culling.Cull(frame, Projection(), width, height);
    EXPECT_EQ(frame.ItemCount(), 2u);
}

}  // namespace
