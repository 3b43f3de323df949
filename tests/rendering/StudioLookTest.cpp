#include "rendering/StudioLook.h"

#include "ComparedPictures.h"
#include "math/Matrix.h"
#include "models/Model.h"
#include "rendering/FrameRenderer.h"
#include "rendering/GraphicsFrame.h"
#include "rendering/Look.h"
#include "tests/support/OffscreenContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int width = 256;
constexpr int height = 192;
using Point = std::array<float, 3>;
using Colour = std::array<int, 3>;

constexpr Look studioFile{Look::Style::Studio, Look::Output::File, Look::allElements};
constexpr Look studioWindow{Look::Style::Studio, Look::Output::Window, Look::allElements};
constexpr Look classic{Look::Style::Classic, Look::Output::Window, Look::allElements};

Look Without(Look look, unsigned elements) {
    look.elements &= ~elements;
    return look;
}

ModelMaterial Matte(float r, float g, float b) {
    ModelMaterial material;
    material.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    material.diffuse = {r, g, b, 1.0f};
    material.specular = {0.0f, 0.0f, 0.0f, 1.0f};
    return material;
}

// A quad given counter-clockwise as seen from its front, with a normal per corner.
void AddQuad(Model::Mesh& mesh, const std::array<Point, 4>& corners,
             const std::array<Point, 4>& normals) {
    const auto first = static_cast<std::int32_t>(mesh.vertices.size());
    for (const Point& corner : corners) {
        mesh.vertices.push_back(corner);
    }
    for (const auto& [a, b, c] : {std::array{0, 1, 2}, std::array{0, 2, 3}}) {
        Model::Triangle triangle;
        triangle.indices = {first + a, first + b, first + c};
        triangle.normals = {normals[a], normals[b], normals[c]};
        triangle.hasNormals = true;
        mesh.triangles.push_back(triangle);
    }
}

void AddFlatQuad(Model::Mesh& mesh, const std::array<Point, 4>& corners, const Point& normal) {
    AddQuad(mesh, corners, {normal, normal, normal, normal});
}

// The box between `low` and `high`, its faces outwards.
Model::Mesh Box(const Point& low, const Point& high, const ModelMaterial* material) {
    Model::Mesh mesh;
    mesh.material = material;
    const auto [x0, y0, z0] = low;
    const auto [x1, y1, z1] = high;
    AddFlatQuad(mesh, {{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}, {0, 0, 1});
    AddFlatQuad(mesh, {{{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}}, {0, 0, -1});
    AddFlatQuad(mesh, {{{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}}}, {1, 0, 0});
    AddFlatQuad(mesh, {{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}}, {-1, 0, 0});
    AddFlatQuad(mesh, {{{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}}}, {0, 1, 0});
    AddFlatQuad(mesh, {{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}, {0, -1, 0});
    return mesh;
}

// A square facing the viewer at depth z, `half` wide on each side of the view axis.
Model::Mesh FacingSquare(float half, float z, const ModelMaterial* material) {
    Model::Mesh mesh;
    mesh.material = material;
    AddFlatQuad(mesh, {{{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}}},
                {0, 0, 1});
    return mesh;
}

int Luma(const Colour& c) {
    return (299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000;
}

int Apart(const Colour& a, const Colour& b) {
    int most = 0;
    for (int i = 0; i < 3; ++i) {
        most = std::max(most, std::abs(a[i] - b[i]));
    }
    return most;
}

Colour HorizonColour() {
    Colour colour{};
    for (int i = 0; i < 3; ++i) {
        colour[i] = static_cast<int>(std::lround(StudioLook::horizon[i] * 255.0f));
    }
    return colour;
}

// A perspective view along -z from the origin, y up, as the explorer's frames are drawn.
class StudioLookTest : public testing::Test {
protected:
    std::unique_ptr<GraphicsFrame> NewFrame(const Look& look, const Point& toLight = {0, 0, 1}) {
        auto frame = std::make_unique<GraphicsFrame>(64, 64);
        frame->SetLight({toLight[0], toLight[1], toLight[2], 0.0f});
        frame->SetLook(look);
        return frame;
    }

    void Add(GraphicsFrame& frame, const Model::Mesh& mesh,
             const Matrix4& modelView = Matrix4::Identity(), int scaleLevel = 0,
             float alpha = 1.0f) {
        DrawItem item;
        item.matrixIndex = frame.AddMatrix(modelView);
        item.mesh = &mesh;
        item.material = mesh.material;
        item.alpha = alpha;
        item.scaleLevel = scaleLevel;
        frame.AddDrawItem(item);
    }

    void Render(GraphicsFrame& frame) {
        renderer.Render(frame, projection);
        picture = ReadPicture(width, height);
    }

    // In the picture last drawn, counted from the bottom-left corner.
    Colour At(int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
        return {picture[at], picture[at + 1], picture[at + 2]};
    }

    // The pixel an eye-space point falls on.
    std::array<int, 2> PixelOf(const Point& eye) const {
        const Vector4 clip = projection * Vector4{eye[0], eye[1], eye[2], 1.0f};
        return {static_cast<int>((clip.x / clip.w + 1.0f) * 0.5f * width),
                static_cast<int>((clip.y / clip.w + 1.0f) * 0.5f * height)};
    }

    Colour AtPoint(const Point& eye) const {
        const auto [x, y] = PixelOf(eye);
        if (x < 0 || x >= width || y < 0 || y >= height) {
            ADD_FAILURE() << "(" << eye[0] << ", " << eye[1] << ", " << eye[2]
                          << ") is not in the picture";
            return {};
        }
        return At(x, y);
    }

    OffscreenContext context{width, height};
    FrameRenderer renderer;
    Picture picture;
    Matrix4 projection =
        Matrix4::Perspective(45.0f, static_cast<float>(width) / height, 0.01f, 600.0f);
    ModelMaterial grey = Matte(0.7f, 0.7f, 0.7f);
    ModelMaterial red = Matte(0.8f, 0.2f, 0.2f);
};

TEST_F(StudioLookTest, TheSkyShadesFromZenithToHorizonAndIsFlatWithoutItsGradient) {
    auto frame = NewFrame(studioWindow, {0.0f, 1.0f, 0.0f});
    Render(*frame);
    const Colour top = At(width / 2, height - 1);
    const Colour horizon = At(width / 2, height / 2);
    EXPECT_LE(Apart(horizon, HorizonColour()), 3);
    EXPECT_GT(Apart(top, horizon), 20);
    EXPECT_GT(top[2] - top[0], horizon[2] - horizon[0]) << "the zenith is bluer";

    frame = NewFrame(Without(studioWindow, Look::sky), {0.0f, 1.0f, 0.0f});
    Render(*frame);
    EXPECT_LE(Apart(At(width / 2, height - 1), HorizonColour()), 1);
    EXPECT_LE(Apart(At(width / 2, height / 2), HorizonColour()), 1);
}

// The light shines from behind the square, so only ambient light reaches its front; the
// material has no ambient colour of its own.
TEST_F(StudioLookTest, AFaceTurnedFromTheLightIsBlackOnlyInTheClassicLook) {
    const Model::Mesh square = FacingSquare(1.0f, -4.0f, &red);
    for (const Look& look : {classic, studioWindow, studioFile}) {
        SCOPED_TRACE(Look::NameOf(look.style));
        auto frame = NewFrame(look, {0.0f, 0.3f, -1.0f});
        Add(*frame, square);
        Render(*frame);
        const Colour centre = At(width / 2, height / 2);
        if (look.style == Look::Style::Classic) {
            EXPECT_EQ(centre, (Colour{0, 0, 0}));
        } else {
            EXPECT_GT(centre[0], 40);
            EXPECT_GT(centre[0], centre[2]) << "the material's own colour shows";
        }
    }
}

// Corner normals tilted outwards, as on a dome patch, with a highlight where the normal meets
// the halfway vector: at the centre only. Lit per corner, the centre is a mix of the corners.
TEST_F(StudioLookTest, LightingIsWorkedOutPerPixelSoALargeFaceShowsItsHighlight) {
    ModelMaterial shiny = Matte(0.3f, 0.3f, 0.3f);
    shiny.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    shiny.shininess = 60.0f;
    shiny.specularLighting = true;
    Model::Mesh dome;
    dome.material = &shiny;
    const float h = 1.0f;
    const float z = -4.0f;
    const float tilt = 0.6f;
    AddQuad(dome, {{{-h, -h, z}, {h, -h, z}, {h, h, z}, {-h, h, z}}},
            {{{-tilt, -tilt, 1}, {tilt, -tilt, 1}, {tilt, tilt, 1}, {-tilt, tilt, 1}}});
    for (const Look& look : {classic, studioFile}) {
        SCOPED_TRACE(Look::NameOf(look.style));
        auto frame = NewFrame(look);
        Add(*frame, dome);
        Render(*frame);
        const int centre = Luma(AtPoint({0.0f, 0.0f, z}));
        const int corner = Luma(AtPoint({0.9f * h, 0.9f * h, z}));
        if (look.style == Look::Style::Classic) {
            EXPECT_LT(centre, corner + 40);
        } else {
            EXPECT_GT(centre, corner + 80);
        }
    }
}

// Each kind of material has a program of its own, and a new scale level gives its uniforms to
// all of them: the shiny dome drawn after another at a farther level keeps the program and
// the material applied before the level changed.
TEST_F(StudioLookTest, AMaterialStaysAppliedAcrossScaleLevels) {
    ModelMaterial shiny = Matte(0.3f, 0.3f, 0.3f);
    shiny.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    shiny.shininess = 60.0f;
    shiny.specularLighting = true;
    const float h = 1.0f;
    const float z = -4.0f;
    const float tilt = 0.6f;
    const auto dome = [&](float x) {
        Model::Mesh mesh;
        mesh.material = &shiny;
        AddQuad(mesh, {{{x - h, -h, z}, {x + h, -h, z}, {x + h, h, z}, {x - h, h, z}}},
                {{{-tilt, -tilt, 1}, {tilt, -tilt, 1}, {tilt, tilt, 1}, {-tilt, tilt, 1}}});
        return mesh;
    };
    const Model::Mesh farther = dome(-2.5f);
    const Model::Mesh nearer = dome(0.0f);
    const auto drawn = [&](bool withFarther) {
        auto frame = NewFrame(Without(studioWindow, Look::haze));
        if (withFarther) {
            Add(*frame, farther, Matrix4::Identity(), 1);
        }
        Add(*frame, nearer, Matrix4::Identity(), 0);
        Render(*frame);
        return std::array{AtPoint({0.0f, 0.0f, z}), AtPoint({0.9f * h, 0.9f * h, z})};
    };
    const auto alone = drawn(false);
    const auto after = drawn(true);
    EXPECT_GT(Luma(alone[0]), Luma(alone[1]) + 80) << "the highlight";
    EXPECT_LE(Apart(after[0], alone[0]), 1);
    EXPECT_LE(Apart(after[1], alone[1]), 1);
}

// A cube standing on a floor, seen from above: along their contact the floor is darker with
// the occlusion than without, while the floor in the open is the same.
TEST_F(StudioLookTest, OcclusionDarkensTheCreaseWhereACubeStandsAndLeavesOpenFloorAlone) {
    const Model::Mesh floor = Box({-6.0f, -1.2f, -6.0f}, {6.0f, -1.0f, 6.0f}, &grey);
    const Model::Mesh cube = Box({-0.5f, -1.0f, -0.5f}, {0.5f, 0.0f, 0.5f}, &grey);
    // The world turned towards the viewer and moved away from it.
    const Matrix4 view =
        Multiply(Matrix4::Translation(0.0f, 0.0f, -5.0f), Matrix4::Rotation(0.5f, 'x'));
    const Matrix4 seen = Multiply(view, Matrix4::Rotation(0.6f, 'y'));
    const auto eye = [&](const Point& world) {
        const Vector4 p = seen * Vector4{world[0], world[1], world[2], 1.0f};
        return Point{p.x, p.y, p.z};
    };
    const Point creaseFront = eye({0.0f, -1.0f, 0.56f});
    const Point creaseSide = eye({-0.56f, -1.0f, 0.0f});
    const Point openFloor = eye({-2.0f, -1.0f, 0.5f});
    for (const Look& look : {studioFile, studioWindow}) {
        SCOPED_TRACE(look.output == Look::Output::File ? "for a file" : "in a window");
        std::vector<Colour> with;
        std::vector<Colour> without;
        for (const Look& drawn : {look, Without(look, Look::occlusion)}) {
            auto frame = NewFrame(drawn, {-0.3f, 1.0f, 0.6f});
            frame->SetUp(view * Vector4{0.0f, 1.0f, 0.0f, 0.0f});
            Add(*frame, floor, seen);
            Add(*frame, cube, seen);
            Render(*frame);
            auto& colours = drawn.Has(Look::occlusion) ? with : without;
            for (const Point& point : {creaseFront, creaseSide, openFloor}) {
                colours.push_back(AtPoint(point));
            }
        }
        EXPECT_LT(Luma(with[0]), Luma(without[0]) - 12) << "in front of the cube";
        EXPECT_LT(Luma(with[1]), Luma(without[1]) - 12) << "beside the cube";
        EXPECT_LE(Apart(with[2], without[2]), 1) << "in the open";
    }
}

// A fading square just in front of its parent: it is shaded as the surface behind it, and the
// parent around it keeps its colour, with no dark ring where the two overlap on screen.
TEST_F(StudioLookTest, AFadingItemLeavesNoHaloOnTheSurfaceBehindIt) {
    const Model::Mesh parent = FacingSquare(1.5f, -5.0f, &grey);
    const Model::Mesh child = FacingSquare(0.5f, -4.9f, &red);
    auto alone = NewFrame(studioFile);
    Add(*alone, parent);
    Render(*alone);
    const Point justOutside{0.56f, 0.0f, -5.0f};
    const Point farOutside{1.2f, 0.0f, -5.0f};
    const Colour aloneNear = AtPoint(justOutside);
    const Colour aloneFar = AtPoint(farOutside);

    auto both = NewFrame(studioFile);
    Add(*both, parent);
    Add(*both, child, Matrix4::Identity(), 0, 0.5f);
    Render(*both);
    EXPECT_LE(Apart(AtPoint(justOutside), aloneNear), 2);
    EXPECT_LE(Apart(AtPoint(farOutside), aloneFar), 1);
    const Colour blended = AtPoint({0.0f, 0.0f, -4.9f});
    EXPECT_GT(blended[0], blended[2] + 20) << "the fading square is drawn";
}

// The levels are drawn nearest first, each in a depth range of its own, so that hidden pixels
// are not lit: still a lower level covers a higher one though farther away, and a transparent
// item of a lower level blends over the higher one though behind it, drawn straight into the
// window and into the targets for a file alike.
TEST_F(StudioLookTest, ALowerLevelCoversAndBlendsOverAHigherOneThoughFartherAway) {
    ModelMaterial blue = Matte(0.2f, 0.2f, 0.8f);
    const Model::Mesh higher = FacingSquare(0.5f, -3.0f, &red);
    const Model::Mesh lowerOpaque = FacingSquare(1.0f, -6.0f, &grey);
    const Model::Mesh lowerFading = FacingSquare(1.0f, -10.0f, &blue);
    const Matrix4 higherAt = Matrix4::Translation(-0.6f, 0.0f, 0.0f);
    const Matrix4 opaqueAt = Matrix4::Translation(0.4f, 0.0f, 0.0f);
    const Matrix4 fadingAt = Matrix4::Translation(-2.0f, 0.0f, 0.0f);
    // On the higher square alone, where the lower opaque one covers it, and where the fading
    // one lies over it.
    const Point alone{-0.6f, 0.4f, -3.0f};
    const Point covered{-0.2f, 0.0f, -3.0f};
    const Point blended{-0.6f, 0.0f, -3.0f};
    const unsigned plain = Look::haze | Look::occlusion | Look::smoothEdges;
    for (const Look& look : {Without(studioWindow, plain), Without(studioFile, plain)}) {
        SCOPED_TRACE(look.output == Look::Output::File ? "for a file" : "in a window");
        auto higherOnly = NewFrame(look);
        Add(*higherOnly, higher, higherAt, 1);
        Render(*higherOnly);
        const Colour higherAlone = AtPoint(alone);
        const Colour higherBlended = AtPoint(blended);
        auto lowerOnly = NewFrame(look);
        Add(*lowerOnly, lowerOpaque, opaqueAt, 0);
        Render(*lowerOnly);
        const Colour lowerCovering = AtPoint(covered);

        auto all = NewFrame(look);
        Add(*all, higher, higherAt, 1);
        Add(*all, lowerOpaque, opaqueAt, 0);
        Add(*all, lowerFading, fadingAt, 0, 0.5f);
        Render(*all);
        EXPECT_LE(Apart(AtPoint(alone), higherAlone), 1);
        EXPECT_LE(Apart(AtPoint(covered), lowerCovering), 1) << "level 0 covers level 1";
        const Colour mixed = AtPoint(blended);
        EXPECT_GT(mixed[2], higherBlended[2] + 40) << "the fading square is drawn over";
        EXPECT_LT(mixed[0], higherBlended[0] - 40) << "the fading square is drawn over";
    }
}

// Haze goes by true distance: a square drawn at a scale level whose coordinates are shrunk a
// hundredfold looks as the same square at its true place, and farther means nearer the
// horizon's colour. Without haze, near and far look alike.
TEST_F(StudioLookTest, HazeFadesByTrueDistanceAtEveryScaleLevel) {
    const Model::Mesh nearSquare = FacingSquare(0.5f, -3.0f, &red);
    const Model::Mesh farSquare = FacingSquare(15.0f, -90.0f, &red);
    const Model::Mesh shrunkFar = FacingSquare(0.15f, -0.9f, &red);
    const auto colourOf = [&](const Look& look, const Model::Mesh& mesh, int level) {
        auto frame = NewFrame(Without(look, Look::occlusion | Look::smoothEdges));
        frame->SetLevelScale(1, 100.0);
        Add(*frame, mesh, Matrix4::Identity(), level);
        Render(*frame);
        return At(width / 2, height / 2);
    };
    const Colour horizon = HorizonColour();
    const Colour nearColour = colourOf(studioWindow, nearSquare, 0);
    const Colour farColour = colourOf(studioWindow, farSquare, 0);
    EXPECT_LT(Apart(farColour, horizon), Apart(nearColour, horizon) - 30);
    EXPECT_LE(Apart(colourOf(studioWindow, shrunkFar, 1), farColour), 2);

    const Look clear = Without(studioWindow, Look::haze);
    EXPECT_LE(Apart(colourOf(clear, farSquare, 0), colourOf(clear, nearSquare, 0)), 2);
}

// A square turned about the view axis against a flat background: its slanted edges are a hard
// step without smoothing, and pass through colours between the two with it.
TEST_F(StudioLookTest, EdgesAreSmoothedByMultisamplingForFilesAndPostProcessInAWindow) {
    const Model::Mesh square = FacingSquare(1.0f, -4.0f, &red);
    const Matrix4 turned = Matrix4::Rotation(0.35f, 'z');
    struct Case {
        const char* name;
        Look look;
        bool smooth;
    };
    const unsigned plain = Look::sky | Look::occlusion | Look::haze;
    for (const Case& c :
         {Case{"classic", classic, false}, Case{"for a file", Without(studioFile, plain), true},
          Case{"in a window", Without(studioWindow, plain), true},
          Case{"unsmoothed", Without(studioFile, plain | Look::smoothEdges), false},
          Case{"unsmoothed window", Without(studioWindow, plain | Look::smoothEdges), false}}) {
        SCOPED_TRACE(c.name);
        auto frame = NewFrame(c.look);
        Add(*frame, square, turned);
        Render(*frame);
        const Colour inside = At(width / 2, height / 2);
        const Colour outside = At(2, height / 2);
        int between = 0;
        for (int y = height / 4; y < 3 * height / 4; ++y) {
            for (int x = 0; x < width; ++x) {
                const Colour c2 = At(x, y);
                if (Apart(c2, inside) > 12 && Apart(c2, outside) > 12) {
                    ++between;
                }
            }
        }
        if (c.smooth) {
            EXPECT_GT(between, 40);
        } else {
            EXPECT_EQ(between, 0);
        }
    }
}

}  // namespace
