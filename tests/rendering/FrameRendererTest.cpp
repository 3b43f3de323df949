/*
 * Draws small hand-built frames into a 64 by 64 offscreen picture and checks single pixels against
 * colours worked out from material, light and blending. A test fills a GraphicsFrame with matrices
 * and draw items, hands it to a FrameRenderer and reads the result back through the offscreen
 * context. Draw items point to their meshes and materials, so those must stay alive until the
 * frame is drawn. One renderer serves a test's successive frames, which is how the tests find
 * state, materials or mesh buffers wrongly carried from one item or frame to the next. The two
 * tests that must end a process do so in a child process.
 */
#include "rendering/FrameRenderer.h"

#include "SquareModels.h"
#include "foundation/Check.h"
#include "math/Matrix.h"
#include "models/Model.h"
#include "rendering/DrawModel.h"
#include "rendering/GraphicsFrame.h"
#include "tests/support/OffscreenContext.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Both sides of the square picture in pixels. Device units from -1 to 1 are scaled by it, so 0
// falls on pixel 32 and 0.5 on pixel 48.
constexpr int viewSize = 64;
using Colour = std::array<int, 3>;
constexpr Colour white{255, 255, 255};
// A diffuse colour of 1 under the light's diffuse 0.9, with the light straight at the surface.
constexpr Colour litRed{230, 0, 0};
// As for red: 0.9 of 255 is 229.5, which rounds to 230.
constexpr Colour litBlue{0, 0, 230};
constexpr Colour litGreen{0, 230, 0};

// Ambient and specular are black, so a lit face shows nothing but diffuse colour times light, and
// the expected values can be worked out by hand.
ModelMaterial Diffuse(float r, float g, float b, float dissolve = 1.0f) {
    ModelMaterial material;
    material.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    material.diffuse = {r, g, b, 1.0f};
    material.specular = {0.0f, 0.0f, 0.0f, 1.0f};
    material.dissolve = dissolve;
    return material;
}

// The channels are widened to int because a stream prints a std::uint8_t as a character, not as a
// number. Alpha is left out, as ColourAt does not compare it either.
std::string Describe(const std::array<std::uint8_t, 4>& pixel) {
    std::ostringstream text;
    text << '(' << int{pixel[0]} << ", " << int{pixel[1]} << ", " << int{pixel[2]} << ')';
    return text.str();
}

// Googletest builds a new fixture for each test, so the upload and mesh counts start afresh and no
// OpenGL state passes from one test to another.
class FrameRendererTest : public testing::Test {
protected:
    // Each test gets a frame with the light pointing at the viewer, so a surface facing the
    // viewer shows its diffuse colour at full strength.
    std::unique_ptr<GraphicsFrame> NewFrame() {
        // Room for 64 matrices and 64 items, far more than a test here adds, so nothing is dropped
        // for lack of space.
        auto frame = std::make_unique<GraphicsFrame>(64, 64);
        frame->SetLight({0.0f, 0.0f, 1.0f, 0.0f});
        return frame;
    }

    // Adds one matrix and one item per call. The depth is a z coordinate and the viewer looks
    // along negative z, so with this projection it must lie between -0.1 and -100 to be seen; -1
    // is near and -50 far. The item keeps the mesh's address, so a temporary mesh must not be
    // passed.
    void AddMesh(GraphicsFrame& frame, const Model::Mesh& mesh, float depth, int scaleLevel = 0,
                 float alpha = 1.0f) {
        DrawItem item;
        item.matrixIndex = frame.AddMatrix(Matrix4::Translation(0.0f, 0.0f, depth));
        item.mesh = &mesh;
        item.material = mesh.material;
        item.alpha = alpha;
        item.scaleLevel = scaleLevel;
        frame.AddDrawItem(item);
    }

    void Render(GraphicsFrame& frame) { renderer.Render(frame, projection); }

    // The colour at a point given in normalized device units.
    ::testing::AssertionResult ColourAt(float x, float y, const Colour& expected) {
        // Maps -1..1 to 0..64, so a coordinate of exactly 1 would land one pixel outside the
        // picture; the tests stay below it. For example -0.9 gives 3.2, cut to pixel 3.
        const auto pixel = context.Pixel(static_cast<int>((x + 1.0f) * 0.5f * viewSize),
                                         static_cast<int>((y + 1.0f) * 0.5f * viewSize));
        for (int channel = 0; channel < 3; ++channel) {
            // The channels are promoted to int before the subtraction, so a darker pixel gives a
            // negative difference rather than wrapping round.
            if (std::abs(pixel[channel] - expected[channel]) > colourTolerance) {
                return ::testing::AssertionFailure()
                       << "at (" << x << ", " << y << ") the colour is " << Describe(pixel);
            }
        }
        // Returning an AssertionResult instead of failing here lets callers also use EXPECT_FALSE,
        // where a differing colour is the wanted outcome.
        return ::testing::AssertionSuccess();
    }

    // Levels out of 255 that each channel may be off, to allow for rounding in lighting and
    // blending. It is far smaller than the gaps between the colours the tests tell apart.
    static constexpr int colourTolerance = 3;
    // Declared before the renderer because members are built in order and destroyed in reverse:
    // the context exists before the renderer does and outlasts it.
    OffscreenContext context{viewSize, viewSize};
    FrameRenderer renderer;
    Matrix4 projection = Matrix4::Orthographic(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 100.0f);
    ModelMaterial red = Diffuse(1.0f, 0.0f, 0.0f);
    ModelMaterial blue = Diffuse(0.0f, 0.0f, 1.0f);
    ModelMaterial green = Diffuse(0.0f, 1.0f, 0.0f);
};

}  // namespace

// Colour and depth are first set to values the renderer would not leave by itself: black shows
// that the white comes from the renderer, and 0.25 would be lost if an empty frame cleared the
// depth too.
TEST_F(FrameRendererTest, EmptyFrameClearsToWhiteAndLeavesDepthAlone) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    auto frame = NewFrame();
    Render(*frame);
    EXPECT_TRUE(ColourAt(0.0f, 0.0f, white));
    EXPECT_TRUE(ColourAt(-0.9f, 0.9f, white));
    float depth = 0.0f;
    glReadPixels(viewSize / 2, viewSize / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.25f, 1e-4f);
}

TEST_F(FrameRendererTest, FrameClearColourIsUsed) {
    auto frame = NewFrame();
    frame->SetClearColour({0.0f, 0.0f, 1.0f});
    Render(*frame);
    EXPECT_TRUE(ColourAt(0.0f, 0.0f, {0, 0, 255}));
}

// Depth alone would give the overlap, from -0.2 to 0.2, to the red square at -1. The blue one at
// -50 wins because its level is 0 and the red one's is 1.
TEST_F(FrameRendererTest, LowerScaleLevelCoversAHigherOneThoughFartherAway) {
    const Model::Mesh near = Rectangle(-0.8f, -0.5f, 0.2f, 0.5f, &red);
    const Model::Mesh far = Rectangle(-0.2f, -0.5f, 0.8f, 0.5f, &blue);
    auto frame = NewFrame();
    AddMesh(*frame, far, -50.0f, 0);
    AddMesh(*frame, near, -1.0f, 1);
    Render(*frame);
    EXPECT_TRUE(ColourAt(-0.6f, 0.0f, litRed));
    EXPECT_TRUE(ColourAt(0.0f, 0.0f, litBlue)) << "the overlap belongs to level 0";
    EXPECT_TRUE(ColourAt(0.6f, 0.0f, litBlue));
}

// The farther item is added first and both share level 0, so only depth can decide the overlap.
// Together with the test above this fixes the rule: level first, then depth.
TEST_F(FrameRendererTest, NearerOpaqueItemHidesAFartherOneOfItsLevel) {
    const Model::Mesh near = Rectangle(-0.8f, -0.5f, 0.2f, 0.5f, &red);
    const Model::Mesh far = Rectangle(-0.2f, -0.5f, 0.8f, 0.5f, &blue);
    auto frame = NewFrame();
    AddMesh(*frame, far, -50.0f);
    AddMesh(*frame, near, -1.0f);
    Render(*frame);
    EXPECT_TRUE(ColourAt(0.0f, 0.0f, litRed));
}

// The opaque items follow a transparent one: blending must be off and depth written again,
// or the farther blue item would show through the nearer red one.
// A box's near side and far side, each seen from outside: placed as it is and as its mirror
// image in one frame, both show their near side. Drawn with the faces' usual winding, the mirror
// image would show the inside of its far side instead.
TEST_F(FrameRendererTest, MirroredPlacementShowsItsFrontFacesLikeAnUnmirroredOne) {
    const Model::Mesh near = Rectangle(0.2f, -0.5f, 0.8f, 0.5f, &red);
    Model::Mesh far = Rectangle(0.2f, -0.5f, 0.8f, 0.5f, &blue);
    // Swapping two corners reverses the winding, and the normals are turned to match, so this face
    // points away from the viewer and is seen only from behind.
    for (Model::Triangle& triangle : far.triangles) {
        std::swap(triangle.indices[1], triangle.indices[2]);
        triangle.normals = {{{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}}};
    }
    // Both orders are tried because the winding setting made for one placement could linger and
    // spoil the next, which shows only when the next one needs the other setting.
    for (const bool mirrorFirst : {false, true}) {
        SCOPED_TRACE(mirrorFirst ? "mirror image first" : "plain first");
        auto frame = NewFrame();
        Matrix4 mirror = Matrix4::Identity();
        // Negating x moves the square from 0.2..0.8 to -0.8..-0.2 and reverses the winding of its
        // triangles on the screen.
        mirror[0] = -1.0f;
        const std::array<Matrix4, 2> placements = {
            Multiply(Matrix4::Translation(0.0f, 0.0f, -2.0f),
                     mirrorFirst ? mirror : Matrix4::Identity()),
            Multiply(Matrix4::Translation(0.0f, 0.0f, -2.0f),
                     mirrorFirst ? Matrix4::Identity() : mirror)};
        for (const Matrix4& placement : placements) {
            // The near side ends up at z = -2 and the far side at -2.5. The offset is applied
            // before the placement, so the mirror image keeps the same depths.
            for (const auto& [mesh, depth] :
                 {std::pair<const Model::Mesh*, float>{&near, 0.0f}, {&far, -0.5f}}) {
                DrawItem item;
                item.matrixIndex =
                    frame->AddMatrix(Multiply(placement, Matrix4::Translation(0.0f, 0.0f, depth)));
                item.mesh = mesh;
                item.material = mesh->material;
                frame->AddDrawItem(item);
            }
        }
        Render(*frame);
        EXPECT_TRUE(ColourAt(0.5f, 0.0f, litRed));
        EXPECT_TRUE(ColourAt(-0.5f, 0.0f, litRed)) << "the mirror image";
    }
}

// The glass has level 1, so it is drawn before the two squares of level 0 and its blending state
// is the one they could inherit. Red is also added before blue, so the blue square at -50 must
// lose the overlap by depth.
TEST_F(FrameRendererTest, OpaqueItemsAfterATransparentOneDrawOpaqueAndWriteDepth) {
    const Model::Mesh glass = Rectangle(-1.0f, -1.0f, 1.0f, 1.0f, &green);
    const Model::Mesh near = Rectangle(-0.8f, -0.5f, 0.2f, 0.5f, &red);
    const Model::Mesh far = Rectangle(-0.2f, -0.5f, 0.8f, 0.5f, &blue);
    auto frame = NewFrame();
    AddMesh(*frame, glass, -1.0f, 1, 0.5f);
    AddMesh(*frame, near, -1.0f, 0);
    AddMesh(*frame, far, -50.0f, 0);
    Render(*frame);
    EXPECT_TRUE(ColourAt(-0.6f, 0.0f, litRed));
    EXPECT_TRUE(ColourAt(0.0f, 0.0f, litRed));
    // Half of lit green, 115, plus half of white, 127.5, gives 243; the other channels get only
    // the 127.5, rounded to 128.
    EXPECT_TRUE(ColourAt(0.0f, 0.8f, {128, 243, 128})) << "the glass alone blends with white";
}

TEST_F(FrameRendererTest, TransparentItemsBlendByTheirAlphaWithoutHidingWhatIsBehind) {
    // Materials come before depth in the drawing order: give the farther item the first one.
    const ModelMaterial materials[2] = {blue, red};
    // Elements of one array have addresses in a known order, which two separate materials would
    // not have.
    const Model::Mesh glass = Rectangle(-0.8f, -0.5f, 0.2f, 0.5f, &materials[1]);
    const Model::Mesh behind = Rectangle(-0.2f, -0.5f, 0.8f, 0.5f, &materials[0]);
    auto frame = NewFrame();
    AddMesh(*frame, glass, -1.0f, 0, 0.5f);
    AddMesh(*frame, behind, -50.0f, 0, 0.25f);
    Render(*frame);
    // The farther one is drawn first: 0.25 of blue over white, then 0.5 of red over that.
    EXPECT_TRUE(ColourAt(0.6f, 0.0f, {191, 191, 249}));
    // Over the farther item's (191, 191, 249), half of the red's 230 adds 115 to half of each
    // channel: 115 + 96 is about 210 for red, 96 for green and 125 for blue.
    EXPECT_TRUE(ColourAt(0.0f, 0.0f, {210, 96, 125}));
    EXPECT_TRUE(ColourAt(-0.6f, 0.0f, {243, 128, 128}));
}

// The mesh is used four times, twice in each of two frames, and still gives one upload: both the
// repeat within a frame and the later frame must find the existing buffers.
TEST_F(FrameRendererTest, SameMeshInTwoFramesIsUploadedOnce) {
    const Model::Mesh mesh = Rectangle(-0.5f, -0.5f, 0.5f, 0.5f, &red);
    for (int i = 0; i < 2; ++i) {
        auto frame = NewFrame();
        AddMesh(*frame, mesh, -1.0f);
        AddMesh(*frame, mesh, -2.0f);
        Render(*frame);
    }
    EXPECT_EQ(renderer.UploadCount(), 1u);
    EXPECT_EQ(renderer.MeshCount(), 1u);
    EXPECT_TRUE(ColourAt(0.0f, 0.0f, litRed));
}

// A mesh that takes the address of one that is gone is drawn with its own geometry.
TEST_F(FrameRendererTest, NewMeshAtAFreedMeshsAddressIsUploadedAfresh) {
    // An optional keeps its value inside itself, so resetting and refilling it puts the second
    // mesh at exactly the first one's address.
    std::optional<Model::Mesh> slot;
    slot.emplace(Rectangle(-1.0f, -1.0f, 0.0f, 1.0f, &red));
    auto first = NewFrame();
    AddMesh(*first, *slot, -1.0f);
    Render(*first);
    EXPECT_TRUE(ColourAt(-0.5f, 0.0f, litRed));

    slot.reset();
    slot.emplace(Rectangle(0.0f, -1.0f, 1.0f, 1.0f, &red));
    auto second = NewFrame();
    AddMesh(*second, *slot, -1.0f);
    Render(*second);
    EXPECT_TRUE(ColourAt(-0.5f, 0.0f, white));
    EXPECT_TRUE(ColourAt(0.5f, 0.0f, litRed));
    // Uploads add up over the renderer's life while MeshCount tells what is held now: two uploads
    // but one mesh means the first mesh's buffers did not stay beside the new ones.
    EXPECT_EQ(renderer.UploadCount(), 2u);
    EXPECT_EQ(renderer.MeshCount(), 1u);
}

TEST_F(FrameRendererTest, BuffersOfMeshesNoLongerDrawnAreEventuallyFreed) {
    {
        // Mesh and frame both end with this block, so the buffers must be released later without
        // looking at the mesh again.
        const Model::Mesh mesh = Rectangle(-0.5f, -0.5f, 0.5f, 0.5f, &red);
        auto frame = NewFrame();
        AddMesh(*frame, mesh, -1.0f);
        Render(*frame);
    }
    ASSERT_EQ(renderer.MeshCount(), 1u);
    auto empty = NewFrame();
    // Drawing is what moves the idle count on, so even an empty frame has to be rendered for the
    // buffers to age.
    for (std::uint64_t i = 0; i < FrameRenderer::defaultIdleFrames; ++i) {
        Render(*empty);
    }
    EXPECT_EQ(renderer.MeshCount(), 0u);
}

// The colour of the plain mesh alone serves as the reference. In the second frame the red mesh has
// level 1 and is drawn first, so its material is the one that could leak; it sits in a corner,
// clear of the centre pixel that is compared.
TEST_F(FrameRendererTest, MeshWithoutMaterialLooksTheSameWhateverWasDrawnBefore) {
    const Model::Mesh plain = Rectangle(-0.5f, -0.5f, 0.5f, 0.5f, nullptr);
    const Model::Mesh coloured = Rectangle(0.6f, 0.6f, 0.9f, 0.9f, &red);
    auto alone = NewFrame();
    AddMesh(*alone, plain, -1.0f);
    Render(*alone);
    const auto expected = context.Pixel(viewSize / 2, viewSize / 2);

    auto mixed = NewFrame();
    AddMesh(*mixed, coloured, -1.0f, 1);
    AddMesh(*mixed, plain, -1.0f, 0);
    Render(*mixed);
    EXPECT_TRUE(ColourAt(0.0f, 0.0f, {expected[0], expected[1], expected[2]}));
    EXPECT_TRUE(ColourAt(0.75f, 0.75f, litRed));
}

// The first item of a frame once showed the material the last frame ended with.
TEST_F(FrameRendererTest, MeshWithoutMaterialFirstInAFrameTakesTheDefaultMaterial) {
    const Model::Mesh plain = Rectangle(-0.5f, -0.5f, 0.5f, 0.5f, nullptr);
    const Model::Mesh coloured = Rectangle(-0.5f, -0.5f, 0.5f, 0.5f, &red);
    auto before = NewFrame();
    AddMesh(*before, coloured, -1.0f);
    Render(*before);
    // The red material was used in another frame, so only the renderer or the context could carry
    // it into this one.
    auto frame = NewFrame();
    AddMesh(*frame, plain, -1.0f);
    // Traced through: 0.2 * (0.2 + 0.3) + 0.8 * 0.9 = 0.82, and 0.82 of 255 is 209 in each
    // channel.
    Render(*frame);
    // Ambient 0.2 under the scene's 0.2 and the light's 0.3, diffuse 0.8 under the light's 0.9.
    EXPECT_TRUE(ColourAt(0.0f, 0.0f, {209, 209, 209}));
}

// Shininess beyond the range lighting takes was refused, and the last material's kept.
TEST_F(FrameRendererTest, ShininessBeyondTheLightingsRangeIsTakenAtItsLimit) {
    // Diffuse is only 0.5 red and specular is white, so a highlight shows up in green and blue,
    // where the diffuse part adds nothing.
    const auto shiny = [](float shininess) {
        ModelMaterial material = Diffuse(0.5f, 0.0f, 0.0f);
        material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
        material.specularLighting = true;
        material.shininess = shininess;
        return material;
    };
    const ModelMaterial dull = shiny(1.0f);
    const ModelMaterial limit = shiny(128.0f);
    const ModelMaterial beyond = shiny(500.0f);
    const Model::Mesh first = Rectangle(-0.9f, -0.5f, -0.1f, 0.5f, &dull);
    const Model::Mesh atLimit = Rectangle(0.1f, -0.5f, 0.9f, 0.5f, &limit);
    const Model::Mesh pastLimit = Rectangle(0.1f, -0.5f, 0.9f, 0.5f, &beyond);
    const auto render = [&](const Model::Mesh& right) {
        auto frame = NewFrame();
        // Halfway between the light and the viewer lies off the faces' normal, so the
        // highlight's strength depends on the shininess.
        frame->SetLight({0.0f, 0.6f, 0.8f, 0.0f});
        // Level 1 puts the dull face before the right one, so its shininess of 1 would be the
        // value left in force if the right one's were refused.
        AddMesh(*frame, first, -1.0f, 1);
        AddMesh(*frame, right, -1.0f, 0);
        Render(*frame);
        // Pixel (48, 32) is the point that ColourAt(0.5, 0) reads, in the middle of the right
        // face.
        return context.Pixel(3 * viewSize / 4, viewSize / 2);
    };
    const auto expected = render(atLimit);
    const auto pixel = render(pastLimit);
    // The picture still holds the second rendering, so this compares shininess 500 with the pixel
    // kept from 128.
    EXPECT_TRUE(ColourAt(0.5f, 0.0f, {expected[0], expected[1], expected[2]}))
        << "shininess 128 gives " << Describe(expected) << ", 500 " << Describe(pixel);
    EXPECT_FALSE(ColourAt(-0.5f, 0.0f, {expected[0], expected[1], expected[2]}))
        << "the dull face keeps its broad highlight";
}

// The blue comes out as the full 255 rather than the 230 of a lit face, which shows that the light
// had no part in it.
TEST_F(FrameRendererTest, LineItemsUseTheAmbientColourWithoutLighting) {
    ModelMaterial lineColour;
    lineColour.ambient = {0.0f, 0.0f, 1.0f, 1.0f};
    const Vector4 ends[2] = {{-1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}};
    auto frame = NewFrame();
    DrawItem line;
    line.kind = DrawItem::lineKind;
    line.matrixIndex = frame->AddMatrix(Matrix4::Translation(0.0f, 0.0f, -1.0f));
    line.lineVertices = ends;
    line.material = &lineColour;
    line.lineWidth = 3.0f;
    line.lighting = false;
    frame->AddDrawItem(line);
    Render(*frame);
    EXPECT_TRUE(ColourAt(0.0f, 0.0f, {0, 0, 255}));
    EXPECT_TRUE(ColourAt(0.0f, 0.5f, white));
}

// The six corners of the two triangles are taken two at a time, which makes three segments. At (0,
// 0.25) a filled square would be red, so white there shows that nothing is filled.
TEST_F(FrameRendererTest, MeshAsLinesDrawsItsCornerStreamAsSegments) {
    const Model::Mesh mesh = Rectangle(-0.5f, -0.5f, 0.5f, 0.5f, &red);
    auto frame = NewFrame();
    DrawItem item;
    item.matrixIndex = frame->AddMatrix(Matrix4::Translation(0.0f, 0.0f, -1.0f));
    item.mesh = &mesh;
    item.material = &red;
    item.asLines = true;
    frame->AddDrawItem(item);
    Render(*frame);
    // Corners (0,1), (2,0), (2,3): the bottom edge is drawn, the middle of the top is not.
    EXPECT_FALSE(ColourAt(0.0f, 0.0f, white)) << "the diagonal from corner 2 to corner 0";
    EXPECT_TRUE(ColourAt(0.0f, 0.25f, white));
    EXPECT_EQ(renderer.UploadCount(), 1u);
}

// An alpha of 1.7 must not count as blending or overshoot the colour. The other square blends
// through its material alone: half of 230 plus half of 255 is 243, and 128 in the other channels.
TEST_F(FrameRendererTest, ModelsDrawnWithAlphaAboveOneAreOpaqueAndDissolveHalfBlends) {
    Material solid;
    solid.diffuse = {1.0f, 0.0f, 0.0f};
    Material glass = solid;
    glass.dissolve = 0.5f;
    // Two squares side by side, spanning the view's left and right halves.
    const auto opaque = SquareModel({&solid}, 1.0f);
    const auto transparent = SquareModel({&glass}, 1.0f);
    auto frame = NewFrame();
    DrawModel(opaque.get(), *frame, Matrix4::Translation(-1.0f, -0.5f, -1.0f), 1.7f, 0, false);
    DrawModel(transparent.get(), *frame, Matrix4::Translation(0.0f, -0.5f, -1.0f), 1.0f, 0, false);
    Render(*frame);
    EXPECT_TRUE(ColourAt(-0.5f, 0.0f, litRed));
    EXPECT_TRUE(ColourAt(0.5f, 0.0f, {243, 128, 128}));
}

namespace {

// In a process of its own: the driver reads the version it offers once per process.
[[noreturn]] void DrawWithAnOpenGL21Context() {
    // Must come before the context is made, since the version is read then.
    setenv("MESA_GL_VERSION_OVERRIDE", "2.1", 1);
    OffscreenContext context(8, 8);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ModelMaterial red;
    const Model::Mesh mesh = Rectangle(-1.0f, -1.0f, 1.0f, 1.0f, &red);
    GraphicsFrame frame(4, 4);
    DrawItem item;
    item.matrixIndex = frame.AddMatrix(Matrix4::Translation(0.0f, 0.0f, -1.0f));
    item.mesh = &mesh;
    item.material = &red;
    frame.AddDrawItem(item);
    FrameRenderer renderer;
    // The message is captured here and printed again below, because the parent process matches
    // what this one writes to stderr.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        renderer.Render(frame, Matrix4::Orthographic(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 100.0f));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const auto pixel = context.Pixel(4, 4);
    std::cerr << said;
    // The exit code carries the verdict to the parent. The picture was cleared to black and the
    // frame's clear colour is white, so a black pixel proves that even the clearing was left out.
    // std::exit does not destroy the local renderer and context.
    std::exit(pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0 && renderer.DrawCalls() == 0 ? 0 : 1);
}

}  // namespace

// A plain TEST, because the fixture would create a context before the version override is set. The
// threadsafe style starts the test program anew instead of forking it, so the child inherits no
// driver state. The pattern is anchored at both ends: a message repeated by any of the three
// renderings would not match.
TEST(FrameRendererVersionTest, AContextWithoutOpenGL33DrawsNothingAndSaysSoOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DrawWithAnOpenGL21Context(), testing::ExitedWithCode(0),
                "^Error: drawing needs OpenGL 3.3, and this context offers only 2.1; nothing is "
                "drawn\n$");
}

// The renderer's objects belong to the context of the thread that drew with it first.
TEST_F(FrameRendererTest, DrawingFromAnotherThreadStopsTheCheckedBuild) {
    if (!checksEnabled) {
        GTEST_SKIP() << "checks are compiled out of this build";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto frame = NewFrame();
    // Makes this thread the owner. The child process runs the test from its start, so it draws
    // here too before the second thread tries.
    Render(*frame);
    EXPECT_DEATH(std::thread([&] { Render(*frame); }).join(),
                 "check failed: caller == owningThread");
}
