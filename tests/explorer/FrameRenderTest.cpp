#include "explorer/FrameRender.h"

#include "rendering/GraphicsFrame.h"
#include "rendering/RenderSurface.h"
#include "rendering/RenderThread.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

class Surface final : public RenderSurface {
public:
    bool MakeCurrent() override { return true; }
    void ReleaseCurrent() override {}
    void Present() override {}
};

// Each frame's picture is its light's x, which the flying side sets to the frame's number, so
// that a picture shows which frame it was read from.
class MarkedDrawing final : public RenderThread::Drawing {
public:
    void SetViewport(int, int) override {}
    bool Draw(GraphicsFrame& frame, const Matrix4&, const std::atomic<bool>&) override {
        mark = static_cast<std::uint8_t>(frame.Light().x);
        return true;
    }
    std::vector<std::uint8_t> ReadPixels(int width, int height) override {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, mark);
    }

private:
    std::uint8_t mark = 0;
};

// Keeps each frame's mark; finds kept already the frames it is given, and fails on one.
class MarkOutput final : public FrameOutput {
public:
    MarkOutput(std::set<std::uint64_t> there, std::uint64_t failing)
        : there(std::move(there)), failing(failing) {}

    bool Has(std::uint64_t frame) override { return there.count(frame) > 0; }
    void Keep(FrameTap& tap, std::uint64_t frame, std::uint64_t drawn, Kept kept) override {
        tap.TakePicture(drawn,
                        [this, frame, kept](int, int, const std::vector<std::uint8_t>& pixels,
                                            const std::string& error) {
                            {
                                std::lock_guard hold(lock);
                                marks[frame] = pixels.empty() ? 0 : pixels[0];
                            }
                            kept(frame == failing ? "the disk is full" : error);
                        });
    }
    std::string Finish() override {
        std::lock_guard hold(lock);
        ++finished;
        return "";
    }
    std::string Summary(std::uint64_t kept, std::uint64_t found) const override {
        return "kept " + std::to_string(kept) + ", found " + std::to_string(found);
    }
    std::string Unfinished() const override { return ""; }

    std::map<std::uint64_t, int> Marks() {
        std::lock_guard hold(lock);
        return marks;
    }
    int Finished() {
        std::lock_guard hold(lock);
        return finished;
    }

private:
    std::set<std::uint64_t> there;
    std::uint64_t failing;
    std::mutex lock;
    std::map<std::uint64_t, int> marks;
    int finished = 0;
};

struct Outcome {
    std::map<std::uint64_t, int> marks;
    int finished;
    bool failed;
    std::string output;
};

// Flies `flown` frames through a render of frames `first` to `last` as the frame thread does,
// two frames in turn, each reused once the render thread has given it back; then waits for
// the render to ask for the end, which it promises once its last frame is built.
Outcome Render(std::uint64_t first, std::uint64_t last, std::set<std::uint64_t> there,
               std::uint64_t failing, std::uint64_t flown) {
    Surface surface;
    RenderThread graphics(surface, 2, 2, RenderThread::Start::Now, 0,
                          std::make_unique<MarkedDrawing>());
    FrameTapOf<RenderThread> tap(graphics);
    MarkOutput output(std::move(there), failing);
    std::ostringstream shown;
    RenderProgress progress(
        shown, false, [] { return 0.0; }, first, last);
    ProgramEnd end;
    FrameRender render(graphics, tap, output, first, last, progress, end);
    GraphicsFrame frames[2] = {{16, 16}, {16, 16}};
    for (std::uint64_t number = 1; number <= flown; ++number) {
        GraphicsFrame& frame = frames[number % 2];
        frame.Clear();
        frame.SetLight({static_cast<float>(number), 0.0f, 0.0f, 0.0f});
        render.RenderFrame(&frame, Matrix4::Identity());
    }
    end.Wait();
    // The frames' destructors wait until the render thread has given them back.
    frames[0].Clear();
    frames[1].Clear();
    EXPECT_TRUE(render.Ended());
    return {output.Marks(), output.Finished(), end.Failed(), shown.str()};
}

TEST(FrameRenderTest, EachFrameOfTheRangeIsKeptWithItsOwnPictureAndTheOthersAreNotDrawn) {
    const Outcome outcome = Render(3, 6, {}, 0, 9);
    EXPECT_EQ(outcome.marks, (std::map<std::uint64_t, int>{{3, 3}, {4, 4}, {5, 5}, {6, 6}}));
    EXPECT_EQ(outcome.finished, 1);
    EXPECT_FALSE(outcome.failed);
}

TEST(FrameRenderTest, FramesKeptAlreadyAreLeftAndTheRenderEndsEvenWhenTheLastIsOne) {
    const Outcome outcome = Render(1, 6, {2, 5, 6}, 0, 8);
    EXPECT_EQ(outcome.marks, (std::map<std::uint64_t, int>{{1, 1}, {3, 3}, {4, 4}}));
    EXPECT_EQ(outcome.finished, 1);
    EXPECT_FALSE(outcome.failed);
}

TEST(FrameRenderTest, AFrameThatCannotBeKeptEndsTheRenderFailedAndUnfinished) {
    const Outcome outcome = Render(1, 6, {}, 3, 8);
    EXPECT_EQ(outcome.finished, 0);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.marks.count(5), 0u) << "frames drawn after the failure";
}

}  // namespace
