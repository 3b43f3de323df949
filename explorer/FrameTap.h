#pragma once

#include "rendering/RenderThread.h"

#include <cstdint>
#include <string>
#include <utility>

// Where the explorer's modes reach the frames as they are drawn, whether into a window or into
// an off-screen surface: pictures of coming frames, and the frames themselves once drawn, both
// on the render thread.
class FrameTap {
public:
    virtual ~FrameTap() = default;
    virtual std::uint64_t FramesDrawn() = 0;
    // See RenderThread::Capture.
    virtual void Capture(std::uint64_t frame, std::string path, RenderThread::CaptureDone done) = 0;
    // See RenderThread::VisitFrame.
    virtual void VisitFrame(std::uint64_t frame, RenderThread::FrameVisit visit) = 0;
    // See RenderThread::TakePicture.
    virtual void TakePicture(std::uint64_t frame, RenderThread::PictureTaken taken) = 0;
};

// The first frame that shows every model, for a key that waited for them as `waited` says:
// the next frame if they were in already; else, as they have just come in, the first one the
// frame thread has not begun yet, since it is at most one frame ahead of the one being drawn.
inline std::uint64_t FrameWithModelsIn(FrameTap& tap, bool waited) {
    constexpr std::uint64_t nextFrame = 1;
    constexpr std::uint64_t frameNotBegun = 3;
    return tap.FramesDrawn() + (waited ? frameNotBegun : nextFrame);
}

// The tap of anything that draws frames as RenderThread does (a render thread, or the window
// that owns one).
template <class Drawer>
class FrameTapOf final : public FrameTap {
public:
    explicit FrameTapOf(Drawer& drawer) : drawer(drawer) {}
    std::uint64_t FramesDrawn() override { return drawer.FramesDrawn(); }
    void Capture(std::uint64_t frame, std::string path, RenderThread::CaptureDone done) override {
        drawer.Capture(frame, std::move(path), std::move(done));
    }
    void VisitFrame(std::uint64_t frame, RenderThread::FrameVisit visit) override {
        drawer.VisitFrame(frame, std::move(visit));
    }
    void TakePicture(std::uint64_t frame, RenderThread::PictureTaken taken) override {
        drawer.TakePicture(frame, std::move(taken));
    }

private:
    Drawer& drawer;
};
