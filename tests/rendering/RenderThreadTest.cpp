/*
 * Tests the render thread against a fake surface and a fake drawing, so no OpenGL is needed. A
 * test hands over frames with RenderFrame; the render thread then calls the fakes to set up the
 * context, draw, read pixels for captures, present and finally release, and each call leaves an
 * entry in one journal that the test compares. Because two threads are at work, a test first waits
 * for a known point: Clear returns once the frame's render lock is free, and destroying the
 * RenderThread finishes the queued frames. HoldPresent, WaitUntilPresenting and OpenPresent stop
 * the render thread inside a frame where a test needs a fixed order.
 */
#include "rendering/RenderThread.h"

#include "rendering/GraphicsFrame.h"
#include "rendering/RenderSurface.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The size Start gives each render thread, which the journal shows as "viewport 32x24".
constexpr int width = 32;
constexpr int height = 24;

// A surface and its drawing without a driver: every call the render thread makes is written
// to one journal, with the state of the frame's render lock where it matters. Present can be
// held shut to keep the render thread inside a frame.
class FakeSurface : public RenderSurface {
public:
    // How MakeCurrent ends: true, false or an exception. The last two must both leave the render
    // thread running without a context.
    enum class Context { Made, Missing, Throws };

    explicit FakeSurface(Context context = Context::Made) : context(context) {}

    // Writes its entry before deciding the outcome, so a failed attempt shows in the journal too.
    bool MakeCurrent() override {
        Write("current");
        if (context == Context::Throws) {
            throw std::runtime_error("the display went away");
        }
        return context == Context::Made;
    }
    void ReleaseCurrent() override { Write("release"); }
    // The entry is written before the wait, so a test can already read it while the frame is held.
    // Waiting on the condition gives up the mutex, which lets the test thread read the journal and
    // open Present meanwhile.
    void Present() override {
        std::unique_lock<std::mutex> hold(lock);
        journal.push_back(std::string("present ") + (LastFrameLocked() ? "locked" : "unlocked"));
        presenting = true;
        changed.notify_all();
        changed.wait(hold, [this] { return presentOpen; });
    }
    bool SetSwapInterval(int interval) override {
        Write("interval " + std::to_string(interval));
        return true;
    }

    // The render thread's drawing, writing to the same journal.
    class Drawing : public RenderThread::Drawing {
    public:
        explicit Drawing(FakeSurface& surface) : surface(surface) {}
        void SetViewport(int w, int h) override {
            surface.Write("viewport " + std::to_string(w) + "x" + std::to_string(h));
        }
        // Takes the surface's mutex itself instead of calling Write, which would lock the same
        // non-recursive mutex again. The frame, its output and the entry are thus recorded
        // together, before Present looks at the frame.
        bool Draw(GraphicsFrame& frame, const Matrix4&, const std::atomic<bool>&) override {
            std::lock_guard<std::mutex> hold(surface.lock);
            surface.lastFrame = &frame;
            surface.outputsDrawn.push_back(frame.GetLook().output);
            surface.journal.push_back(std::string("draw ") +
                                      (frame.RenderLock().IsLocked() ? "locked" : "unlocked"));
            return true;
        }
        // Three bytes a pixel without padding, 32 * 24 * 3 = 2304 for the default size, so a
        // capture has a whole grey picture to write.
        std::vector<std::uint8_t> ReadPixels(int w, int h) override {
            surface.Write("read");
            return std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3, 0x80);
        }

    private:
        FakeSurface& surface;
    };

    // The render thread and its drawing both keep a reference to this surface, so the surface must
    // outlive them; tests declare it before the thread.
    std::unique_ptr<RenderThread> Start(RenderThread::Start start, int swapInterval = 1) {
        return std::make_unique<RenderThread>(*this, width, height, start, swapInterval,
                                              std::make_unique<Drawing>(*this));
    }

    // Returns a copy made under the mutex, so a test can examine it while the render thread goes
    // on writing.
    std::vector<std::string> Journal() {
        std::lock_guard<std::mutex> hold(lock);
        return journal;
    }
    // For each frame drawn, whether it was drawn for a window or a file.
    std::vector<Look::Output> OutputsDrawn() {
        std::lock_guard<std::mutex> hold(lock);
        return outputsDrawn;
    }
    // Counts entries equal to the whole text: "draw" alone would not match "draw locked".
    std::size_t Count(const std::string& entry) {
        const std::vector<std::string> entries = Journal();
        return static_cast<std::size_t>(std::count(entries.begin(), entries.end(), entry));
    }

    // Call it before handing over the frame to be held, or that frame may already have been
    // presented. OpenPresent must follow before the render thread is destroyed, as its destruction
    // waits for the frame stuck here.
    void HoldPresent() {
        std::lock_guard<std::mutex> hold(lock);
        presentOpen = false;
    }
    // The flag is never cleared, so this waits for the first Present of the surface's life; later
    // calls return at once.
    void WaitUntilPresenting() {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return presenting; });
    }
    void OpenPresent() {
        std::lock_guard<std::mutex> hold(lock);
        presentOpen = true;
        changed.notify_all();
    }

private:
    // The caller must not hold `lock`, which is taken here.
    void Write(const std::string& entry) {
        std::lock_guard<std::mutex> hold(lock);
        journal.push_back(entry);
    }
    // The caller holds `lock`.
    bool LastFrameLocked() const { return lastFrame && lastFrame->RenderLock().IsLocked(); }

    Context context;
    // Guards the members below, which the test's threads and the render thread share. The context
    // above is set at construction and only read afterwards.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> journal;
    // Set by Draw and never cleared, so it may be followed only while that frame is being
    // presented; afterwards the test is free to destroy the frame.
    GraphicsFrame* lastFrame = nullptr;
    std::vector<Look::Output> outputsDrawn;
    bool presenting = false;
    bool presentOpen = true;
};

// Collects what the captures' callbacks were told, in the order they were called.
struct CaptureLog {
    std::mutex lock;
    std::vector<std::string> calls;

    // An empty error means success and records the bare name; a failure records, for example,
    // "unwritable: " and the message. The callback refers to this log, so the log must outlive the
    // render thread that may call it.
    RenderThread::CaptureDone Record(const std::string& name) {
        return [this, name](const std::string& error) {
            std::lock_guard<std::mutex> hold(lock);
            calls.push_back(name + (error.empty() ? "" : ": " + error));
        };
    }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> hold(lock);
        return calls;
    }
};

// The process id keeps test runs going on at the same time from writing to the same file.
std::filesystem::path TemporaryPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("render-thread-" + std::to_string(getpid()) + "-" + name);
}

TEST(RenderThreadTest, StartingNowReturnsWithTheContextCurrentPacedAndTheViewportSet) {
    FakeSurface surface;
    auto context = surface.Start(RenderThread::Start::Now);
    // Read without any waiting: the constructor must not return before the render thread has
    // finished these three steps.
    EXPECT_EQ(surface.Journal(),
              (std::vector<std::string>{"current", "interval 1", "viewport 32x24"}));
    EXPECT_TRUE(context->HasContext());
    EXPECT_TRUE(context->IsPaced());
    context.reset();
    EXPECT_EQ(surface.Journal().back(), "release");
}

TEST(RenderThreadTest, WithoutAContextFramesPassThroughUndrawnAndTheStartStillReturns) {
    for (FakeSurface::Context missing :
         {FakeSurface::Context::Missing, FakeSurface::Context::Throws}) {
        FakeSurface surface(missing);
        CaptureLog captures;
        auto context = surface.Start(RenderThread::Start::Now);
        EXPECT_FALSE(context->HasContext());
        // Asks for frame 1, which will never be drawn, so the callback must be told of a failure
        // rather than be forgotten.
        context->Capture(1, "picture.png", captures.Record("picture"));
        {
            // The frame dies at the end of this block while the render thread lives on. Clear
            // returns only if the undrawn frame's lock was given back.
            GraphicsFrame frame(4, 4);
            context->RenderFrame(&frame, Matrix4::Identity());
            frame.Clear();
        }
        context.reset();
        // No "release" follows, since no context was made current. In the throwing case this also
        // shows that the exception stays inside the render thread.
        EXPECT_EQ(surface.Journal(), std::vector<std::string>{"current"});
        // The two literals join into one string, so a single call is expected.
        EXPECT_EQ(captures.Calls(),
                  std::vector<std::string>{"picture: Cannot write 'picture.png': nothing is drawn "
                                           "without an OpenGL context"});
    }
}

TEST(RenderThreadTest, TheFrameStaysLockedUntilPresentedAndIsReleasedAfterwards) {
    FakeSurface surface;
    auto context = surface.Start(RenderThread::Start::Now);
    GraphicsFrame frame(4, 4);
    context->RenderFrame(&frame, Matrix4::Identity());
    // Waits for the render lock, so the frame is back in the filler's hands here.
    frame.Clear();
    EXPECT_FALSE(frame.RenderLock().IsLocked());
    const std::vector<std::string> journal = surface.Journal();
    // Skips the three entries of the start: current, interval and viewport.
    EXPECT_EQ(std::vector<std::string>(journal.begin() + 3, journal.end()),
              (std::vector<std::string>{"draw locked", "present locked"}));
    // Read straight after Clear, so the render thread must raise both counts before it unlocks the
    // frame.
    EXPECT_EQ(context->FramesDrawn(), 1u);
    EXPECT_EQ(context->GetTimeSpent().frames, 1u);
}

// Frames dropped while the explorer ends go back to it undrawn, unpresented and uncounted; a
// capture due at one waits for the next frame drawn, which is the first again.
TEST(RenderThreadTest, DroppedFramesGoBackUndrawnAndTheirCapturesWaitForTheNextFrameDrawn) {
    FakeSurface surface;
    CaptureLog captures;
    auto context = surface.Start(RenderThread::Start::Now);
    // An empty path asks for the callback without a picture file.
    context->Capture(1, "", captures.Record("first"));
    GraphicsFrame frame(4, 4);
    context->DropFrames(true);
    context->RenderFrame(&frame, Matrix4::Identity());
    frame.Clear();
    EXPECT_EQ(surface.Count("draw locked") + surface.Count("present locked"), 0u);
    EXPECT_EQ(context->FramesDrawn(), 0u);
    EXPECT_TRUE(captures.Calls().empty());

    context->DropFrames(false);
    context->RenderFrame(&frame, Matrix4::Identity());
    frame.Clear();
    EXPECT_EQ(surface.Count("draw locked"), 1u);
    EXPECT_EQ(surface.Count("present locked"), 1u);
    EXPECT_EQ(context->FramesDrawn(), 1u);
    // No wait stands between Clear and this check, so the callback has to run before the frame is
    // unlocked.
    EXPECT_EQ(captures.Calls(), std::vector<std::string>{"first"});
}

TEST(RenderThreadTest, AResizeIsSeenAtOnceAndAppliedAfterTheFrameBeingPresented) {
    FakeSurface surface;
    auto context = surface.Start(RenderThread::Start::Now);
    surface.HoldPresent();
    GraphicsFrame frame(4, 4);
    context->RenderFrame(&frame, Matrix4::Identity());
    // Without this wait the render thread might apply the resize before it draws the frame, and
    // the order checked below would be left to chance.
    surface.WaitUntilPresenting();
    context->ResizeViewport(640, 480);
    EXPECT_EQ(context->GetWidth(), 640);
    EXPECT_EQ(context->GetHeight(), 480);
    // The getters already give the new size, while the surface has not been told: the render
    // thread is still inside Present.
    EXPECT_EQ(surface.Count("viewport 640x480"), 0u);
    surface.OpenPresent();
    // No further frame comes, yet the waiting resize must still be applied before the context is
    // released.
    context.reset();
    EXPECT_EQ(surface.Journal(),
              (std::vector<std::string>{"current", "interval 1", "viewport 32x24", "draw locked",
                                        "present locked", "viewport 640x480", "release"}));
}

TEST(RenderThreadTest, CapturesAndFrameVisitsAreServedBeforePresentingInOrder) {
    FakeSurface surface;
    CaptureLog captures;
    const std::filesystem::path picture = TemporaryPath("picture.png");
    auto context = surface.Start(RenderThread::Start::Now);
    GraphicsFrame frames[2] = {{4, 4}, {4, 4}};
    const Matrix4 secondProjection = Matrix4::Translation(0.0f, 0.0f, 2.0f);
    // Compares the projection as well as the frame, so a frame paired with another one's
    // projection is caught. Record makes a callback, and calling it with an empty error logs the
    // bare text.
    context->VisitFrame(2, [&](const GraphicsFrame& frame, const Matrix4& projection) {
        const bool second = &frame == &frames[1] && projection == secondProjection;
        captures.Record(second ? "second frame visited" : "another frame visited")("");
    });
    // Asked for ahead of the captures of frame 1, to show that the frame number decides first and
    // the order of asking only within one frame.
    context->Capture(2, "", captures.Record("second frame"));
    context->Capture(1, picture.string(), captures.Record("first frame"));
    context->Capture(1, "", captures.Record("first frame, no file"));
    context->Capture(1, "/nonexistent-folder/picture.png", captures.Record("unwritable"));
    context->RenderFrame(&frames[0], Matrix4::Identity());
    context->RenderFrame(&frames[1], secondProjection);
    context.reset();

    const std::vector<std::string> calls = captures.Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], "first frame");
    EXPECT_EQ(calls[1], "first frame, no file");
    // rfind with position 0 looks only at the start of the string, so 0 means the entry begins
    // with this prefix. The rest of the message may vary but must name the path.
    EXPECT_EQ(calls[2].rfind("unwritable: ", 0), 0u) << calls[2];
    EXPECT_NE(calls[2].find("/nonexistent-folder/picture.png"), std::string::npos) << calls[2];
    EXPECT_EQ(calls[3], "second frame visited");
    EXPECT_EQ(calls[4], "second frame");
    EXPECT_GT(std::filesystem::file_size(picture), 0u);
    std::filesystem::remove(picture);
    // Frame 1 has two reads, for the written picture and for the unwritable one; its capture
    // without a file needs none. Frame 2 has only a visit and a capture without a file, so no
    // pixels are read.
    EXPECT_EQ(surface.Journal(),
              (std::vector<std::string>{"current", "interval 1", "viewport 32x24", "draw locked",
                                        "read", "read", "present locked", "draw locked",
                                        "present locked", "release"}));
}

// A picture saved from a window is drawn with a file's finish, whatever look the frame asked
// for; frames only visited, or saved without a file, are drawn as they are.
TEST(RenderThreadTest, AFrameSavedAsAPictureIsDrawnForAFile) {
    FakeSurface surface;
    CaptureLog captures;
    const std::filesystem::path picture = TemporaryPath("studio.png");
    auto context = surface.Start(RenderThread::Start::Now);
    GraphicsFrame frames[3] = {{4, 4}, {4, 4}, {4, 4}};
    // The visitor does nothing; it is here to show that a visit alone leaves the frame's output at
    // Window.
    context->VisitFrame(1, [](const GraphicsFrame&, const Matrix4&) {});
    context->Capture(2, picture.string(), captures.Record("saved"));
    context->Capture(3, "", captures.Record("not saved"));
    for (GraphicsFrame& frame : frames) {
        frame.SetLook(Look::ExplorerDefault());
        context->RenderFrame(&frame, Matrix4::Identity());
    }
    context.reset();
    EXPECT_EQ(captures.Calls(), (std::vector<std::string>{"saved", "not saved"}));
    // The outputs are noted inside Draw, so the change to File must be made before the frame is
    // drawn, not when its pixels are read.
    EXPECT_EQ(surface.OutputsDrawn(),
              (std::vector<Look::Output>{Look::Output::Window, Look::Output::File,
                                         Look::Output::Window}));
    std::filesystem::remove(picture);
}

TEST(RenderThreadTest, DestroyingItDrawsEveryQueuedFrameAndReleasesEachOne) {
    constexpr int frameCount = 40;
    FakeSurface surface;
    std::vector<std::unique_ptr<GraphicsFrame>> frames;
    auto context = surface.Start(RenderThread::Start::Now);
    // Keeps the first frame in Present while the rest are queued. Present opens only after the
    // loop, so RenderFrame has to accept all 40 frames without waiting for one to finish.
    surface.HoldPresent();
    for (int i = 0; i < frameCount; ++i) {
        frames.push_back(std::make_unique<GraphicsFrame>(4, 4));
        context->RenderFrame(frames.back().get(), Matrix4::Identity());
    }
    surface.WaitUntilPresenting();
    // Destroying the render thread blocks this thread until the queue is drained, so another
    // thread opens Present. It may do so before or during the destruction; both must work.
    std::thread opener([&] { surface.OpenPresent(); });
    context.reset();
    opener.join();
    EXPECT_EQ(surface.Count("draw locked"), static_cast<std::size_t>(frameCount));
    EXPECT_EQ(surface.Count("present locked"), static_cast<std::size_t>(frameCount));
    EXPECT_EQ(surface.Journal().back(), "release");
    // A queued frame that was skipped or kept at the end would still hold its lock here.
    for (const auto& frame : frames) {
        EXPECT_FALSE(frame->RenderLock().IsLocked());
    }
}

TEST(RenderThreadTest, StartingLaterDropsFramesUntilStartedAndThenAppliesTheLastSize) {
    FakeSurface surface;
    auto context = surface.Start(RenderThread::Start::Later, 0);
    GraphicsFrame frame(4, 4);
    // The handing thread holds the frame's lock, as a view being built does: a context that
    // waited for it would never return.
    frame.RenderLock().Lock();
    context->RenderFrame(&frame, Matrix4::Identity());
    frame.RenderLock().Unlock();
    // Handed over again with the lock free: a dropped frame must not come back locked.
    context->RenderFrame(&frame, Matrix4::Identity());
    EXPECT_FALSE(frame.RenderLock().IsLocked());
    context->ResizeViewport(100, 50);
    EXPECT_EQ(context->GetWidth(), 100);
    EXPECT_EQ(context->GetHeight(), 50);
    EXPECT_FALSE(context->HasContext());
    EXPECT_EQ(context->FramesDrawn(), 0u);
    EXPECT_TRUE(surface.Journal().empty());

    context->StartDrawing();
    // The size given before the start replaces the one from construction, so "viewport 32x24"
    // never appears.
    EXPECT_EQ(surface.Journal(),
              (std::vector<std::string>{"current", "interval 0", "viewport 100x50"}));
    // A second start must change nothing; the single "current" counted at the end proves it.
    context->StartDrawing();
    context->RenderFrame(&frame, Matrix4::Identity());
    frame.Clear();
    // The two frames dropped before the start are not counted.
    EXPECT_EQ(context->FramesDrawn(), 1u);
    EXPECT_EQ(surface.Count("current"), 1u);
}

TEST(RenderThreadTest, AContextNeverStartedEndsWithoutTouchingTheSurface) {
    FakeSurface surface;
    // The render thread is destroyed at once, and not even a "release" may be written.
    surface.Start(RenderThread::Start::Later).reset();
    EXPECT_TRUE(surface.Journal().empty());
}

// A frame thread refilling two frames in turn and a window thread resizing, while the
// context starts: the last size given is the viewport in use at the end.
TEST(RenderThreadTest, FramesAndResizesFromOtherThreadsAcrossTheStart) {
    constexpr int rounds = 300;
    FakeSurface surface;
    auto context = surface.Start(RenderThread::Start::Later);
    std::thread frameThread([&] {
        GraphicsFrame frames[2] = {{4, 4}, {4, 4}};
        for (int i = 0; i < rounds; ++i) {
            GraphicsFrame& frame = frames[i % 2];
            // Waits until the render thread has let go of this frame, so it is never refilled
            // while being drawn. With two frames, one can be filled while the other is drawn.
            frame.Clear();
            context->RenderFrame(&frame, Matrix4::Identity());
        }
    });
    std::thread windowThread([&] {
        for (int i = 1; i <= rounds; ++i) {
            context->ResizeViewport(i, 2 * i);
        }
    });
    // Runs while the other two threads are already at work, so some frames and sizes arrive before
    // the start and some after it.
    context->StartDrawing();
    frameThread.join();
    windowThread.join();
    context.reset();
    const std::vector<std::string> journal = surface.Journal();
    // Searches from the end for the newest viewport entry. Sizes in between may be passed over,
    // but the last call, 300 by 2 * 300, must win.
    const auto lastViewport =
        std::find_if(journal.rbegin(), journal.rend(),
                     [](const std::string& entry) { return entry.rfind("viewport", 0) == 0; });
    ASSERT_NE(lastViewport, journal.rend());
    EXPECT_EQ(*lastViewport, "viewport 300x600");
    // How many frames were dropped before the start depends on timing, so no number of draws is
    // expected, only that none happened on an unlocked frame.
    EXPECT_EQ(surface.Count("draw unlocked"), 0u);
    EXPECT_EQ(surface.Count("present unlocked"), 0u);
}

}  // namespace
