#include "rendering/FrameRenderer.h"

#include "ComparedPictures.h"
#include "foundation/StandardAllocator.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/support/ExampleFrames.h"
#include "tests/support/ExampleWorlds.h"
#include "tests/support/ItemVisibility.h"
#include "tests/support/OffscreenContext.h"
#include "tests/support/ReferenceFrameRenderer.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <vector>

namespace {

constexpr int width = ExampleFrames::width;
constexpr int height = ExampleFrames::height;
constexpr std::int64_t fetcherBudget = 10000000;
constexpr std::size_t resourceBudget = 100000000;
// The pictures compared are the classic ones, drawn item by item as the reference does.
constexpr Look classicLook{Look::Style::Classic, Look::Output::Window};

// Pixels not of the clear colour: how much of the picture the frame covers.
std::size_t DrawnPixels(const Picture& picture, const GraphicsFrame& frame) {
    // As OpenGL clears: each channel taken within its range.
    std::array<std::uint8_t, 3> clear;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const float value = std::clamp(frame.ClearColour()[channel], 0.0f, 1.0f);
        // Adding 0.5 before the cast rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128,
        // and 1.0 becomes 255.5, cut to 255, so the result fits a byte.
        clear[channel] = static_cast<std::uint8_t>(value * 255.0f + 0.5f);
    }
    Picture cleared(picture.size());
    for (std::size_t i = 0; i < cleared.size(); ++i) {
        cleared[i] = clear[i % 3];
    }
    return DifferingPixels(picture, cleared);
}

class FramePictureTest : public testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the context is there before
    // anything draws, and the fetcher outlives the resource manager that was given it.
    OffscreenContext context{width, height};
    FileFetcher fetcher{fetcherBudget};
    ResourceManager resources{&StandardAllocator::Instance(), resourceBudget, fetcher};
};

}  // namespace

TEST_F(FramePictureTest, ExampleWorldsLookAsWhenDrawnItemByItem) {
    constexpr int flown = 151;
    constexpr int first = 30;
    constexpr int every = 60;
    constexpr double allowedShare = 0.001;
    ReferenceFrameRenderer reference;
    FrameRenderer renderer;
    for (const std::filesystem::path& world : ExampleWorlds()) {
        const ExampleFrames frames(world, resources, flown, first, every, classicLook);
        ASSERT_EQ(frames.Frames().size(), 3u) << world;
        for (std::size_t f = 0; f < frames.Frames().size(); ++f) {
            SCOPED_TRACE(world.filename().string() + ", frame " + std::to_string(f));
            GraphicsFrame& frame = *frames.Frames()[f].frame;
            const Matrix4& projection = frames.Frames()[f].projection;
            reference.Render(frame, projection);
            const Picture expected = ReadPicture(width, height);
            renderer.Render(frame, projection);
            const Picture actual = ReadPicture(width, height);
            EXPECT_GT(DrawnPixels(expected, frame), expected.size() / 3 / 100)
                << "the frame shows too little to compare";
            EXPECT_LE(DifferingPixels(expected, actual),
                      static_cast<std::size_t>(allowedShare * width * height));
            EXPECT_LT(renderer.DrawCalls(), std::max<std::size_t>(frame.ItemCount() / 4, 64u));
        }
    }
}

// Pieces of a prime number of triangles split meshes at many places, inside an instance
// and between instances, in both looks; the pictures stay the same to the bit. A frame given up
// part-way leaves the renderer drawing the next one as it would have.
TEST_F(FramePictureTest, ExampleWorldsLookTheSameDrawnInSmallPiecesOrAfterAFrameGivenUp) {
    constexpr int flown = 91;
    constexpr int first = 30;
    constexpr int every = 60;
    constexpr std::int64_t smallPieces = 997;
    constexpr std::int64_t onePiece = std::numeric_limits<std::int64_t>::max() / 3;
    const Look looks[] = {classicLook, Look{Look::Style::Studio, Look::Output::Window}};
    const std::atomic<bool> stop = true;
    for (const Look& look : looks) {
        FrameRenderer whole(FrameRenderer::defaultIdleFrames, onePiece);
        FrameRenderer pieces(FrameRenderer::defaultIdleFrames, smallPieces);
        for (const std::filesystem::path& world : ExampleWorlds()) {
            const ExampleFrames frames(world, resources, flown, first, every, look);
            for (std::size_t f = 0; f < frames.Frames().size(); ++f) {
                SCOPED_TRACE(world.filename().string() + ", frame " + std::to_string(f) +
                             (look.style == Look::Style::Studio ? ", studio" : ", classic"));
                GraphicsFrame& frame = *frames.Frames()[f].frame;
                const Matrix4& projection = frames.Frames()[f].projection;
                ASSERT_TRUE(whole.Render(frame, projection, &stop))
                    << "a frame of one piece is drawn whole, never stopped";
                const Picture expected = ReadPicture(width, height);
                const std::uint64_t wholeCalls = whole.DrawCalls();
                EXPECT_FALSE(pieces.Render(frame, projection, &stop));
                EXPECT_TRUE(pieces.Render(frame, projection));
                EXPECT_EQ(DifferingPixels(expected, ReadPicture(width, height)), 0u);
                EXPECT_GT(pieces.DrawCalls(), wholeCalls) << "the frame was not split";
            }
        }
    }
}

// What the measurement of seen items calls hidden is hidden: the pictures stay the same
// without those items, and every example frame hides some.
TEST_F(FramePictureTest, ExampleWorldsLookTheSameWithOnlyTheItemsSeen) {
    constexpr int flown = 151;
    constexpr int first = 30;
    constexpr int every = 60;
    ItemVisibility visibility(width, height);
    FrameRenderer renderer;
    for (const std::filesystem::path& world : ExampleWorlds()) {
        const ExampleFrames frames(world, resources, flown, first, every, classicLook);
        for (std::size_t f = 0; f < frames.Frames().size(); ++f) {
            SCOPED_TRACE(world.filename().string() + ", frame " + std::to_string(f));
            GraphicsFrame& frame = *frames.Frames()[f].frame;
            const Matrix4& projection = frames.Frames()[f].projection;
            const std::vector<bool> seen = visibility.Seen(frame, projection);
            const auto seenItems = std::count(seen.begin(), seen.end(), true);
            EXPECT_GT(seenItems, 0);
            EXPECT_LT(seenItems, frame.ItemCount());
            renderer.Render(frame, projection);
            const Picture expected = ReadPicture(width, height);
            const auto seenOnly = CopyFrame(frame, [&](std::uint32_t item) { return seen[item]; });
            renderer.Render(*seenOnly, projection);
            EXPECT_EQ(DifferingPixels(expected, ReadPicture(width, height)), 0u)
                << seenItems << " of " << frame.ItemCount() << " items seen";
        }
    }
}

// A flight through every example world in turn, each world dropped (and its models with it)
// before the next is loaded: the renderer holds buffers only for meshes drawn within its idle
// frames, and none once nothing has been drawn for that long.
TEST_F(FramePictureTest, LiveMeshBuffersStayWithinTheMeshesDrawnLately) {
    constexpr std::uint64_t idleFrames = 4;
    constexpr int framesPerWorld = 7;
    FrameRenderer renderer(idleFrames);
    std::map<std::uint64_t, std::uint64_t> lastDrawn;  // mesh serial, frame
    std::uint64_t frameNumber = 0;
    std::size_t mostLive = 0;
    for (const std::filesystem::path& world : ExampleWorlds()) {
        SCOPED_TRACE(world.filename().string());
        const ExampleFrames frames(world, resources, framesPerWorld, 0, 1, classicLook);
        for (const ExampleFrames::Recorded& recorded : frames.Frames()) {
            ++frameNumber;
            for (std::uint32_t i = 0; i < recorded.frame->ItemCount(); ++i) {
                const DrawItem& item = recorded.frame->GetItem(i);
                if (item.mesh != nullptr) {
                    lastDrawn[item.mesh->serial] = frameNumber;
                }
            }
            renderer.Render(*recorded.frame, recorded.projection);
            const auto recent = std::count_if(lastDrawn.begin(), lastDrawn.end(), [&](auto& e) {
                return frameNumber - e.second < idleFrames;
            });
            EXPECT_LE(renderer.MeshCount(), static_cast<std::size_t>(recent));
            mostLive = std::max(mostLive, renderer.MeshCount());
        }
    }
    EXPECT_GT(mostLive, 0u);
    GraphicsFrame empty(1, 1);
    for (std::uint64_t i = 0; i < idleFrames; ++i) {
        renderer.Render(empty, Matrix4());
    }
    EXPECT_EQ(renderer.MeshCount(), 0u);
}
