#include "rendering/FrameRenderer.h"

#include "ComparedPictures.h"
#include "exploration/Flight.h"
#include "foundation/StandardAllocator.h"
#include "rendering/PngFile.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/support/ExampleFrames.h"
#include "tests/support/ExampleWorlds.h"
#include "tests/support/HeavyModels.h"
#include "tests/support/OffscreenContext.h"
#include "tests/support/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Small pictures: the whole meshes of detailed models take the software renderer long to draw.
constexpr int width = 512;
constexpr int height = 384;
constexpr std::int64_t fetcherBudget = 10000000;
constexpr std::size_t resourceBudget = 100000000;
constexpr Look classicLook{Look::Style::Classic, Look::Output::Window};
// What the geometry's bound keeps: where the models cover the picture, to within the edge
// pixels that half a pixel's shift changes.
constexpr double coverageShare = 0.001;
// Lighting is worked out per vertex: over the fewer vertices of a simplified mesh the shading of
// bumps smaller than a pixel or two comes out a little different, and that of facets smaller
// than a pixel (scans without normals) all but at random. Colours far apart are rare all the
// same.
constexpr int colourStep = 32;
constexpr double colourShare = 0.005;
// Instances give way to their copies while a fifth of the view across at most: a few hundred
// of them, of all sizes, keep the whole meshes' pictures quick enough to draw.
constexpr float threshold = 0.2f;

// Pixels of the white background in one picture and not in the other.
std::size_t CoverageApart(const Picture& a, const Picture& b) {
    const auto background = [](const Picture& p, std::size_t i) {
        return p[i] == 255 && p[i + 1] == 255 && p[i + 2] == 255;
    };
    std::size_t apart = 0;
    for (std::size_t i = 0; i < a.size(); i += 3) {
        apart += background(a, i) != background(b, i) ? 1 : 0;
    }
    return apart;
}

// Pixels with a channel more than `step` apart.
std::size_t PixelsApart(const Picture& a, const Picture& b, int step) {
    std::size_t apart = 0;
    for (std::size_t i = 0; i < a.size(); i += 3) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            if (std::abs(int{a[i + channel]} - int{b[i + channel]}) > step) {
                ++apart;
                break;
            }
        }
    }
    return apart;
}

// One frame of a flight drawn with simplification on and with it off.
struct Compared {
    Picture simplified;
    Picture whole;
    std::uint64_t simplifiedTriangles = 0;
    std::uint64_t wholeTriangles = 0;
};

class SimplifiedPictureTest : public testing::Test {
protected:
    // Flies two flights through `world` in step, one simplifying and one not, and compares the
    // pictures of every `every`-th frame from `first` on.
    std::vector<Compared> Fly(WorldDefinition& world, int flown, int first, int every) {
        std::vector<Compared> compared;
        bool keep = false;
        const auto drawer = [&](bool simplified) {
            return [&, simplified](GraphicsFrame& frame, const Matrix4& projection) {
                if (!keep) {
                    return;
                }
                if (simplified) {
                    compared.emplace_back();
                }
                renderer.Render(frame, projection);
                (simplified ? compared.back().simplified : compared.back().whole) =
                    ReadPicture(width, height);
                (simplified ? compared.back().simplifiedTriangles
                            : compared.back().wholeTriangles) = frame.TriangleCount();
            };
        };
        RecordingGraphicsContext simplifiedContext{
            RecordingGraphicsContext::ProjectedHook(drawer(true))};
        RecordingGraphicsContext wholeContext{
            RecordingGraphicsContext::ProjectedHook(drawer(false))};
        Flight simplifying(&world);
        Flight whole(&world);
        whole.SetSimplification(false);
        for (Flight* flight : {&simplifying, &whole}) {
            flight->SetLook(classicLook);
        }
        const FrameStep step = ExampleFlightStep(width, height);
        for (int frame = 0; frame < flown; ++frame) {
            keep = frame >= first && (frame - first) % every == 0;
            simplifying.Advance(step, simplifiedContext);
            whole.Advance(step, wholeContext);
        }
        return compared;
    }

    // Where TESSARY_PICTURES names a folder, the pictures go there to be looked at.
    static void Keep(const std::string& name, const Compared& pictures) {
        const char* folder = std::getenv("TESSARY_PICTURES");
        if (folder == nullptr) {
            return;
        }
        WriteBottomUpRgbPng(std::string(folder) + "/" + name + "-simplified.png", width, height,
                            pictures.simplified);
        WriteBottomUpRgbPng(std::string(folder) + "/" + name + "-whole.png", width, height,
                            pictures.whole);
        // Black where they agree, white where a channel is more than the step apart.
        Picture apart(pictures.whole.size());
        for (std::size_t i = 0; i < apart.size(); ++i) {
            const int d = std::abs(int{pictures.whole[i]} - int{pictures.simplified[i]});
            apart[i] = d > colourStep ? 255 : static_cast<std::uint8_t>(d * 16);
        }
        WriteBottomUpRgbPng(std::string(folder) + "/" + name + "-apart.png", width, height, apart);
    }

    static void ExpectAlike(const std::string& name, const std::vector<Compared>& frames) {
        ASSERT_FALSE(frames.empty());
        for (std::size_t f = 0; f < frames.size(); ++f) {
            SCOPED_TRACE(name + ", frame " + std::to_string(f));
            Keep(name + "-" + std::to_string(f), frames[f]);
            EXPECT_LE(CoverageApart(frames[f].simplified, frames[f].whole),
                      static_cast<std::size_t>(coverageShare * width * height));
            EXPECT_LE(PixelsApart(frames[f].simplified, frames[f].whole, colourStep),
                      static_cast<std::size_t>(colourShare * width * height));
        }
    }

    OffscreenContext context{width, height};
    FrameRenderer renderer;
};

}  // namespace

TEST_F(SimplifiedPictureTest, DetailedModelsLookAsTheirWholeMeshesWithFarFewerTriangles) {
    struct Case {
        std::string name;
        BumpyBall shape;
    };
    const std::vector<Case> cases = {
        {"smooth", {100, 100, true, false}},
        {"faceted", {100, 100, false, false}},
        {"two-materials", {100, 100, true, true}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<Model> model = MakeBumpyBall(c.shape);
        const std::unique_ptr<WorldDefinition> world = EightCopiesWorld(model.get(), threshold);
        const std::vector<Compared> frames = Fly(*world, 61, 30, 30);
        ExpectAlike(c.name, frames);
        for (const Compared& frame : frames) {
            EXPECT_LT(frame.simplifiedTriangles * 2, frame.wholeTriangles) << c.name;
        }
    }
}

TEST_F(SimplifiedPictureTest, SharedScannedModelLooksAsItsWholeMesh) {
    const std::unique_ptr<Model> bunny =
        SharedModel("common-3d-test-models/data/stanford-bunny.obj");
    if (!bunny) {
        GTEST_SKIP() << "no shared models at " << SharedModelsFolder();
    }
    const std::unique_ptr<WorldDefinition> world = EightCopiesWorld(bunny.get(), threshold);
    const std::vector<Compared> frames = Fly(*world, 61, 30, 30);
    ExpectAlike("bunny", frames);
    for (const Compared& frame : frames) {
        EXPECT_LT(frame.simplifiedTriangles * 2, frame.wholeTriangles);
    }
}

// Their models are small: they keep one version, and the pictures their own.
TEST_F(SimplifiedPictureTest, ExampleWorldsAreDrawnAsBefore) {
    FileFetcher fetcher{fetcherBudget};
    ResourceManager resources{&StandardAllocator::Instance(), resourceBudget, fetcher};
    for (const std::filesystem::path& path : ExampleWorlds()) {
        const std::unique_ptr<ToolWorldDefinition> world = LoadWorld(path, &resources);
        const std::vector<Compared> frames = Fly(world->World(), 61, 30, 30);
        for (std::size_t f = 0; f < frames.size(); ++f) {
            EXPECT_EQ(frames[f].simplified, frames[f].whole) << path << ", frame " << f;
            EXPECT_EQ(frames[f].simplifiedTriangles, frames[f].wholeTriangles);
        }
    }
}
