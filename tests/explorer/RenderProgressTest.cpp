#include "explorer/RenderProgress.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(RenderProgressTest, TimeLeftIsInTheUnitThatReadsBest) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.0, "0 s left"},          {-3.0, "0 s left"},          {45.2, "46 s left"},
        {90.0, "2 min left"},       {1140.0, "19 min left"},     {7199.0, "120 min left"},
        {7200.0, "2 h 0 min left"}, {11100.0, "3 h 5 min left"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RenderProgress::TimeLeft(c.seconds), c.text) << c.seconds;
    }
}

// A frame a second for 35 s, of frames 1 to 100: a line at most every 10 s, counted from the
// first frame, when the phase began.
TEST(RenderProgressTest, PlainLinesComeAtMostEveryTenSeconds) {
    double now = 0.0;
    std::ostringstream out;
    RenderProgress progress(
        out, false, [&now] { return now; }, 1, 100);
    for (std::uint64_t frame = 1; frame <= 35; ++frame, now += 1.0) {
        progress.Done(frame);
    }
    progress.Finish();
    EXPECT_EQ(out.str(),
              "frame 11 of 100, 1.0 frames/s, 89 s left\n"
              "frame 21 of 100, 1.0 frames/s, 79 s left\n"
              "frame 31 of 100, 1.0 frames/s, 69 s left\n");
}

// Fast-forwarding to frame 41 at 20 frames a second, then drawing at 2: on a terminal the one
// line is rewritten, shorter text covering what was left of the longer, and ends with the
// last frame.
TEST(RenderProgressTest, OnATerminalOneLineIsRewrittenThroughFastForwardAndDrawing) {
    double now = 0.0;
    std::ostringstream out;
    RenderProgress progress(
        out, true, [&now] { return now; }, 41, 42);
    for (std::uint64_t frame = 1; frame <= 40; ++frame, now += 0.05) {
        progress.FlownPast(frame);
    }
    const std::string flown = out.str();
    EXPECT_EQ(flown.find("\rfast-forwarding, frame 6 of 40, 20.0 frames/s, 2 s left"), 0u) << flown;
    EXPECT_NE(flown.find("\rfast-forwarding, frame 40 of 40, 20.0 frames/s, 0 s left"),
              std::string::npos)
        << flown;
    EXPECT_EQ(flown.find('\n'), std::string::npos);
    out.str("");
    progress.Done(41);
    now += 0.5;
    progress.Done(42);
    progress.Finish();
    const std::string fastForward = "fast-forwarding, frame 40 of 40, 20.0 frames/s, 0 s left";
    const std::string drawn = "frame 42 of 42, 2.0 frames/s, 0 s left";
    EXPECT_EQ(out.str(), "\r" + drawn + std::string(fastForward.size() - drawn.size(), ' ') + "\n");
}

}  // namespace
