/*
 * Checks which items of a frame can be seen, by laying out rectangles and lines at chosen depths
 * and scale levels and comparing the flags that Seen returns, one per item in the order added,
 * with a list worked out by hand. The fixture turns each Square into a DrawItem whose mesh it
 * keeps itself, and supplies a current OpenGL context and an orthographic projection. GoogleTest
 * builds a new fixture for each test, so tests share no meshes or context. The last test compares
 * pictures drawn before and after a visibility query.
 */
#include "tests/support/ItemVisibility.h"

#include "SquareModels.h"
#include "math/Matrix.h"
#include "models/Model.h"
#include "rendering/FrameRenderer.h"
#include "rendering/GraphicsFrame.h"
#include "tests/support/OffscreenContext.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int viewSize = 64;

// A rectangle facing the viewer, in normalized device units, at an eye-space depth.
struct Square {
    float left, bottom, right, top;
    // Negative is ahead of the viewer. With the fixture's planes at 0.1 and 100, depths from -0.1
    // to -100 are in view, so 1.0 lies behind the viewer.
    float depth;
    // A lower level covers a higher one whatever their depths; depth decides only within a level.
    int scaleLevel = 0;
    float alpha = 1.0f;
    bool facingAway = false;
};

class ItemVisibilityTest : public testing::Test {
protected:
    // Item indices match square indices, which lets a test write its expected flags in the order
    // of the squares. The frame's items point into this fixture's meshes, so the frame must not
    // outlive the fixture.
    std::unique_ptr<GraphicsFrame> Frame(const std::vector<Square>& squares) {
        auto frame = std::make_unique<GraphicsFrame>(512, 512);
        for (const Square& square : squares) {
            meshes.push_back(
                Rectangle(square.left, square.bottom, square.right, square.top, nullptr));
            Matrix4 place = Matrix4::Translation(0.0f, 0.0f, square.depth);
            // A half turn about y swaps the signs of the left and right edges, so a square from
            // -0.5 to 0.5 keeps its extent and only its facing changes.
            if (square.facingAway) {
                place = Multiply(place, Matrix4::Rotation(std::numbers::pi_v<float>, 'y'));
            }
            DrawItem item;
            item.matrixIndex = frame->AddMatrix(place);
            item.mesh = &meshes.back();
            item.alpha = square.alpha;
            item.scaleLevel = square.scaleLevel;
            frame->AddDrawItem(item);
        }
        return frame;
    }

    // The item keeps the pointer to the two ends, so the caller's array must live as long as the
    // frame is drawn or queried. The ends have z = 0; the matrix supplies the depth.
    void AddLine(GraphicsFrame& frame, const Vector4* ends, float depth) {
        DrawItem line;
        line.kind = DrawItem::lineKind;
        line.matrixIndex = frame.AddMatrix(Matrix4::Translation(0.0f, 0.0f, depth));
        line.lineVertices = ends;
        line.lineWidth = 3.0f;
        line.lighting = false;
        frame.AddDrawItem(line);
    }

    // Reads back 64 * 64 * 4 = 16384 bytes, bottom row first. The read must directly follow
    // Render, as it takes whatever the current framebuffer holds.
    std::vector<std::uint8_t> Picture(GraphicsFrame& frame) {
        renderer.Render(frame, projection);
        std::vector<std::uint8_t> pixels(viewSize * viewSize * 4);
        glReadPixels(0, 0, viewSize, viewSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Declared first, so that the context is current before the members below are built and is
    // destroyed after them.
    OffscreenContext context{viewSize, viewSize};
    ItemVisibility visibility{viewSize, viewSize};
    FrameRenderer renderer;
    // Orthographic, so a rectangle's corners land on the same pixels at any depth: 2 units span 64
    // pixels, and an edge from -0.5 to 0.5 covers 32.
    Matrix4 projection = Matrix4::Orthographic(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 100.0f);
    // Stable addresses for the items' meshes.
    std::deque<Model::Mesh> meshes;
};

struct Case {
    std::string name;
    std::vector<Square> squares;
    std::vector<bool> seen;
};

constexpr float glass = 0.5f;

}  // namespace

TEST_F(ItemVisibilityTest, ItemsAreSeenUnderTheRenderersRules) {
    const Square wall{-1.0f, -1.0f, 1.0f, 1.0f, -1.0f};
    const Square item{-0.5f, -0.5f, 0.5f, 0.5f, -5.0f};
    // At -0.5 this is nearer than the far wall at -50, so a comparison by depth alone would show
    // it; only the level rule hides it.
    const Square nearItemOneLevelUp{-0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 1};
    const Square farWall{-1.0f, -1.0f, 1.0f, 1.0f, -50.0f};
    const Square farGlassWall{-1.0f, -1.0f, 1.0f, 1.0f, -50.0f, 0, glass};
    const Square glassItem{-0.5f, -0.5f, 0.5f, 0.5f, -5.0f, 0, glass};
    const Case cases[] = {
        {"an item behind a wall of its level", {wall, item}, {true, false}},
        {"an item one level up behind a lower level's wall, though nearer",
         {farWall, nearItemOneLevelUp},
         {true, false}},
        {"a transparent item one level up behind a lower level's wall",
         {farWall, {-0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 1, glass}},
         {true, false}},
        {"a transparent item behind a wall of its level", {wall, glassItem}, {true, false}},
        {"an item behind a transparent wall",
         {{-1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 0, glass}, item},
         {true, true}},
        {"an item one level up behind a lower level's transparent wall",
         {farGlassWall, nearItemOneLevelUp},
         {true, true}},
        {"a transparent item one level up behind a lower level's transparent wall",
         {farGlassWall, {-0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 1, glass}},
         {true, true}},
        {"the middle one of three transparent layers",
         {{-0.5f, -0.5f, 0.5f, 0.5f, -1.0f, 0, glass},
          glassItem,
          {-0.5f, -0.5f, 0.5f, 0.5f, -9.0f, 0, glass}},
         {true, true, true}},
        {"an item seen through a gap in a wall",
         {{-1.0f, -1.0f, -0.1f, 1.0f, -1.0f}, {0.1f, -1.0f, 1.0f, 1.0f, -1.0f}, item},
         {true, true, true}},
        {"an item outside the view", {{1.5f, -0.5f, 2.0f, 0.5f, -1.0f}}, {false}},
        {"an item behind the viewer", {{-0.5f, -0.5f, 0.5f, 0.5f, 1.0f}}, {false}},
        {"an item facing away", {{-0.5f, -0.5f, 0.5f, 0.5f, -1.0f, 0, 1.0f, true}}, {false}},
    };
    // One visibility object serves all the cases in turn, so state left over from one frame would
    // spoil the flags of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = Frame(c.squares);
        EXPECT_EQ(visibility.Seen(*frame, projection), c.seen);
    }
}

TEST_F(ItemVisibilityTest, LinesAreSeenAsLines) {
    // The wall covers the left half.
    auto frame = Frame({{-1.0f, -1.0f, 0.0f, 1.0f, -1.0f}});
    const Vector4 behindWall[2] = {{-0.9f, 0.5f, 0.0f, 1.0f}, {-0.1f, 0.5f, 0.0f, 1.0f}};
    const Vector4 besideWall[2] = {{0.1f, 0.5f, 0.0f, 1.0f}, {0.9f, 0.5f, 0.0f, 1.0f}};
    AddLine(*frame, behindWall, -5.0f);
    AddLine(*frame, besideWall, -5.0f);
    // The same ends as the hidden line, now at -0.5 in front of the wall at -1: what hid the first
    // line was its depth, not its place.
    AddLine(*frame, behindWall, -0.5f);
    EXPECT_EQ(visibility.Seen(*frame, projection), (std::vector<bool>{true, false, true, true}));
}

// More items than one colour channel can number: the top half of a grid of small squares is
// behind a wall.
TEST_F(ItemVisibilityTest, ManyItemsAreToldApart) {
    // 20 * 20 squares and the wall make 401 items, more than the 256 values of an 8-bit channel.
    constexpr int side = 20;
    // A cell is 0.1 units or 3.2 pixels, and a square fills 0.8 of it, 2.56 pixels, so it covers
    // at least two pixel centres each way.
    constexpr float cell = 2.0f / side;
    std::vector<Square> squares{{-1.0f, 0.0f, 1.0f, 1.0f, -1.0f}};
    std::vector<bool> expected{true};
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const float left = -1.0f + column * cell;
            const float bottom = -1.0f + row * cell;
            squares.push_back({left, bottom, left + 0.8f * cell, bottom + 0.8f * cell, -2.0f});
            // The wall starts at y = 0. Row 9 spans -0.1 to -0.02 and is seen; row 10 starts at 0
            // and is hidden.
            expected.push_back(bottom < 0.0f);
        }
    }
    auto frame = Frame(squares);
    EXPECT_EQ(visibility.Seen(*frame, projection), expected);
}

TEST_F(ItemVisibilityTest, TheRenderersPicturesStayAsTheyWere) {
    // Mixes a transparent item, an opaque one behind it and one a level up, so that blending,
    // depth and levels all shape the compared picture.
    auto frame = Frame({{-1.0f, -1.0f, 0.2f, 1.0f, -1.0f, 0, glass},
                        {-0.5f, -0.5f, 0.5f, 0.5f, -5.0f},
                        {-0.8f, -0.8f, 0.8f, 0.8f, -50.0f, 1}});
    const auto before = Picture(*frame);
    visibility.Seen(*frame, projection);
    EXPECT_EQ(Picture(*frame), before);
}
