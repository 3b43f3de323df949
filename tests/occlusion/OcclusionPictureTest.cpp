/*
 * Checks occlusion culling against real rendering, with two independent witnesses for each frame.
 * A visibility measurement of the full frame tells which items reach the picture, and the rendered
 * picture itself is read back before and after culling. Culling then runs on a copy, so that the
 * full frame stays available to compare items and counts with. The graphics context, renderer,
 * resources and culling object are shared by all cases, so whatever they retain from one frame is
 * carried into the next.
 */
#include "occlusion/OcclusionCulling.h"

#include "foundation/StandardAllocator.h"
#include "rendering/FrameRenderer.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/rendering/ComparedPictures.h"
#include "tests/support/ExampleFrames.h"
#include "tests/support/ExampleWorlds.h"
#include "tests/support/ItemVisibility.h"
#include "tests/support/OffscreenContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// The context, the measurement, the culling and the pictures read back all use this one size;
// pixel by pixel comparison depends on that.
constexpr int width = ExampleFrames::width;
constexpr int height = ExampleFrames::height;
constexpr std::int64_t fetcherBudget = 10000000;
constexpr std::size_t resourceBudget = 100000000;

// The items the measurement sees that are not kept, as text naming the first few.
std::string SeenButCulled(const std::vector<bool>& seen, const std::vector<bool>& kept) {
    // Each index brings its own leading space: seen {1, 1} with kept {1, 0} gives "1 items, such
    // as 1". Counting goes on past the tenth, so the total is complete. `kept` must be at least as
    // long as `seen`.
    std::string named;
    std::size_t count = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (seen[i] && !kept[i]) {
            if (++count <= 10) {
                named += ' ' + std::to_string(i);
            }
        }
    }
    return count == 0 ? "" : std::to_string(count) + " items, such as" + named;
}

// Looks vary fastest: two worlds give four cases, each world in Classic and then in Studio.
std::vector<std::pair<std::filesystem::path, Look>> WorldsInEachLook() {
    std::vector<std::pair<std::filesystem::path, Look>> cases;
    for (const std::filesystem::path& world : ExampleWorlds()) {
        for (const Look& look :
             {Look{Look::Style::Classic, Look::Output::Window},
              Look{Look::Style::Studio, Look::Output::Window, Look::allElements}}) {
            cases.emplace_back(world, look);
        }
    }
    return cases;
}

}  // namespace

// Each recorded frame is drawn as it is and culled, in each look; the pictures agree within
// rounding on all but a few pixels, and every item that puts a pixel on the picture without
// culling is kept. The studio look's occlusion, haze and edge smoothing see the same buffers.
TEST(OcclusionPictureTest, ExampleWorldsLookTheSameWithCullingAndKeepEverySeenItem) {
    constexpr int flown = 151;
    constexpr int first = 30;
    constexpr int every = 60;
    constexpr double allowedShare = 0.001;
    // Declared first and so destroyed last, after the resources and the renderer.
    OffscreenContext context(width, height);
    FileFetcher fetcher(fetcherBudget);
    ResourceManager resources(&StandardAllocator::Instance(), resourceBudget, fetcher);
    ItemVisibility visibility(width, height);
    FrameRenderer renderer;
    OcclusionCulling culling;
    for (const auto& [world, look] : WorldsInEachLook()) {
        SCOPED_TRACE(Look::NameOf(look.style));
        const ExampleFrames frames(world, resources, flown, first, every, look);
        std::uint32_t culledItems = 0;
        for (std::size_t f = 0; f < frames.Frames().size(); ++f) {
            SCOPED_TRACE(world.filename().string() + ", frame " + std::to_string(f));
            GraphicsFrame& frame = *frames.Frames()[f].frame;
            const Matrix4& projection = frames.Frames()[f].projection;
            const std::vector<bool> seen = visibility.Seen(frame, projection);
            renderer.Render(frame, projection);
            // ReadPicture is given no frame, so it has to follow the Render whose result is
            // wanted, before the culled copy is drawn.
            const Picture expected = ReadPicture(width, height);

            // Cull takes items out of the frame it is given.
            const auto culled = CopyFrame(frame);
            const OcclusionCulling::Figures figures =
                culling.Cull(*culled, projection, width, height);
            renderer.Render(*culled, projection);
            // The allowance is rounded down to whole pixels: 1024 by 768 would allow 786.
            EXPECT_LE(DifferingPixels(expected, ReadPicture(width, height)),
                      static_cast<std::size_t>(allowedShare * width * height));
            EXPECT_EQ(SeenButCulled(seen, ItemsKept(frame, *culled)), "");
            EXPECT_EQ(figures.items, frame.ItemCount());
            EXPECT_EQ(figures.culledItems, frame.ItemCount() - culled->ItemCount());
            culledItems += figures.culledItems;
        }
        // Summed over the frames of one world and look, since a culling that removed nothing would
        // pass every check above.
        EXPECT_GT(culledItems, 0u) << world << ": nothing culled, nothing compared";
    }
}
