/*
 * Writes short videos with VideoFile into a scratch folder and reads them back with ProbeVideo.
 * The test picture is red above and blue below, so a flipped image or swapped channels shows in
 * the decoded first frame. A video is constructed, given frames and then finished, and the tests
 * list the folder between these steps: the wanted name must not exist before Finish, and a refused
 * or abandoned video must leave no file.
 */
#include "video/VideoFile.h"

#include "VideoProbe.h"
#include "foundation/Exceptions.h"
#include "tests/world/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Both sizes are even, since VideoFile refuses odd ones.
constexpr int width = 64;
constexpr int height = 48;

// Bottom-up rows, as OpenGL reads them: the bottom half blue, the top half red.
std::vector<std::uint8_t> RedOverBlue() {
    std::vector<std::uint8_t> pixels(width * height * 3);
    for (int row = 0; row < height; ++row) {
        // Row 0 is the bottom one, so rows 0 to 23 are blue and rows 24 to 47 are red.
        const bool top = row >= height / 2;
        for (int column = 0; column < width; ++column) {
            std::uint8_t* pixel = &pixels[(row * width + column) * 3];
            pixel[0] = top ? 220 : 20;
            // Green is never written and keeps the 0 the vector was filled with, which is what
            // ExpectColour looks for.
            pixel[2] = top ? 20 : 220;
        }
    }
    return pixels;
}

// The order of directory entries is unspecified, so compare the result as a list only where at
// most one file is expected.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Within what yuv420p and the encoder's quality leave of a colour.
void ExpectColour(const std::vector<std::uint8_t>& rgb, int row, int red, int blue) {
    // Samples the middle column. Rows are packed without padding, so row 4 is read at byte (4 * 64
    // + 32) * 3 = 864.
    const std::uint8_t* pixel = &rgb[(row * width + width / 2) * 3];
    constexpr int tolerance = 30;
    EXPECT_NEAR(pixel[0], red, tolerance) << "row " << row;
    EXPECT_NEAR(pixel[1], 0, tolerance) << "row " << row;
    EXPECT_NEAR(pixel[2], blue, tolerance) << "row " << row;
}

TEST(VideoFileTest, FramesComeBackUprightInTheirColoursAtTheirSizeAndRate) {
    ScratchFolder folder("video");
    const std::string path = (folder.Path() / "v.mp4").string();
    {
        VideoFile video(path, width, height, 24.0);
        for (int frame = 0; frame < 30; ++frame) {
            video.AddBottomUpRgb(width, height, RedOverBlue());
        }
        EXPECT_FALSE(std::filesystem::exists(path)) << "named before it is whole";
        video.Finish();
    }
    // Comparing the whole listing also shows that no temporary file stays behind after Finish.
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"v.mp4"});
    const VideoFacts facts = ProbeVideo(path);
    EXPECT_EQ(facts.frames, 30);
    EXPECT_EQ(facts.width, width);
    EXPECT_EQ(facts.height, height);
    EXPECT_EQ(facts.rateNumerator, 24);
    EXPECT_EQ(facts.rateDenominator, 1);
    EXPECT_EQ(facts.codec, "h264");
    EXPECT_EQ(facts.pixelFormat, "yuv420p");
    EXPECT_TRUE(facts.startsOnKeyFrame);
    // This must stop the test on failure, because ExpectColour indexes the buffer without a bounds
    // check.
    ASSERT_EQ(facts.firstFrame.size(), static_cast<std::size_t>(width * height * 3));
    // Rows now count from the top. Rows 4 and 44 lie well away from the colour border at row 24,
    // where compression blends red and blue.
    ExpectColour(facts.firstFrame, 4, 220, 20);
    ExpectColour(facts.firstFrame, height - 4, 20, 220);
}

TEST(VideoFileTest, AFrameRateOfAFlightIsKeptToAThousandth) {
    ScratchFolder folder("video");
    const std::string path = (folder.Path() / "v.mkv").string();
    VideoFile video(path, width, height, 59.8341);
    video.AddBottomUpRgb(width, height, RedOverBlue());
    video.Finish();
    const VideoFacts facts = ProbeVideo(path);
    EXPECT_EQ(facts.frames, 1);
    // Multiplying crosswise accepts any fraction equal to 59.834: for 29917/500 both sides are
    // 29917000.
    EXPECT_EQ(facts.rateNumerator * 1000, 59834 * facts.rateDenominator);
}

TEST(VideoFileTest, VideosThatCannotBeMadeAreRefusedAndLeaveNothing) {
    ScratchFolder folder("video");
    const std::string in = folder.Path().string() + "/";
    // Each case spoils one argument. A height of 0 is even, so it shows that evenness alone is not
    // enough.
    const struct {
        std::string path;
        int width;
        int height;
        double rate;
        std::string message;
    } cases[] = {
        {in + "v.mp4", 63, 48, 30.0, "a video needs an even width and height, not 63x48"},
        {in + "v.mp4", 64, 0, 30.0, "a video needs an even width and height, not 64x0"},
        {in + "v.mp4", 64, 48, 0.0, "a video needs a frame rate above 0"},
        {in + "v.notavideo", 64, 48, 30.0, "no video container is known by that extension"},
        {in + "missing/v.mp4", 64, 48, 30.0, "cannot create"},
    };
    for (const auto& c : cases) {
        try {
            VideoFile video(c.path, c.width, c.height, c.rate);
            ADD_FAILURE() << c.path << " was made";
        } catch (const GeneralException& error) {
            const std::string message = error.what();
            // A find result of 0 means that the message begins with this text, while the case's
            // own message may stand anywhere in it.
            EXPECT_EQ(message.find("Cannot write '" + c.path + "': "), 0u) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

TEST(VideoFileTest, AVideoLeftUnfinishedOrGivenAWrongFrameLeavesNothing) {
    ScratchFolder folder("video");
    const std::string path = (folder.Path() / "v.mp4").string();
    {
        VideoFile video(path, width, height, 30.0);
        video.AddBottomUpRgb(width, height, RedOverBlue());
        // First the size differs from the video's, then the size is right but 3 bytes stand in for
        // the 9216 that 64x48 needs.
        EXPECT_THROW(video.AddBottomUpRgb(width, height - 2, RedOverBlue()), GeneralException);
        EXPECT_THROW(video.AddBottomUpRgb(width, height, {1, 2, 3}), GeneralException);
        EXPECT_EQ(FilesIn(folder.Path()).size(), 1u) << "the temporary file";
    }
    // Leaving the scope without Finish destroyed the video, and that has to remove the temporary
    // file counted above.
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

}  // namespace
