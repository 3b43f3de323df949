// The studio look on the example worlds, as the explorer draws them for files.
#include "foundation/StandardAllocator.h"
#include "rendering/FrameRenderer.h"
#include "rendering/Look.h"
#include "rendering/StudioLook.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/rendering/ComparedPictures.h"
#include "tests/support/ExampleFrames.h"
#include "tests/support/ExampleWorlds.h"
#include "tests/support/OffscreenContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int width = ExampleFrames::width;
constexpr int height = ExampleFrames::height;
constexpr std::int64_t fetcherBudget = 10000000;
constexpr std::size_t resourceBudget = 100000000;
constexpr Look studio{Look::Style::Studio, Look::Output::File, Look::allElements};

std::size_t BlackPixels(const Picture& picture) {
    std::size_t black = 0;
    for (std::size_t i = 0; i < picture.size(); i += 3) {
        if (picture[i] == 0 && picture[i + 1] == 0 && picture[i + 2] == 0) {
            ++black;
        }
    }
    return black;
}

// How much nearer the horizon's colour `hazed` is than `clear`, on average over the channels.
double MeanNearerTheHorizon(const Picture& hazed, const Picture& clear) {
    double sum = 0.0;
    for (std::size_t i = 0; i < hazed.size(); ++i) {
        const double horizon = 255.0 * StudioLook::horizon[i % 3];
        sum += std::abs(clear[i] - horizon) - std::abs(hazed[i] - horizon);
    }
    return sum / static_cast<double>(hazed.size());
}

}  // namespace

// A deep view into every example world (the world's models are all lit and opaque or fading):
// no pixel is black, and the haze brings the picture nearer the horizon's colour. The haze is
// compared without the occlusion, which it also fades. (Where the viewer is in a hole of a large
// instance, as in the sponge, everything seen is near in that instance's units, and the picture
// recedes only a little.)
TEST(StudioPictureTest, ExampleWorldsHaveNoBlackPixelsAndRecedeIntoTheHaze) {
    constexpr int flown = 241;
    OffscreenContext context(width, height);
    FileFetcher fetcher(fetcherBudget);
    ResourceManager resources(&StandardAllocator::Instance(), resourceBudget, fetcher);
    FrameRenderer renderer;
    for (const std::filesystem::path& world : ExampleWorlds()) {
        SCOPED_TRACE(world.filename().string());
        const ExampleFrames frames(world, resources, flown, flown - 1, 1, studio);
        ASSERT_EQ(frames.Frames().size(), 1u);
        GraphicsFrame& frame = *frames.Frames().front().frame;
        const Matrix4& projection = frames.Frames().front().projection;
        renderer.Render(frame, projection);
        const Picture hazed = ReadPicture(width, height);
        EXPECT_EQ(BlackPixels(hazed), 0u);

        std::vector<Picture> pictures;
        for (const unsigned left : {0u + Look::occlusion, 0u + (Look::occlusion | Look::haze)}) {
            Look look = studio;
            look.elements &= ~left;
            frame.SetLook(look);
            renderer.Render(frame, projection);
            pictures.push_back(ReadPicture(width, height));
        }
        EXPECT_GT(MeanNearerTheHorizon(pictures[0], pictures[1]), 0.0);
    }
}
