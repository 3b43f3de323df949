#pragma once

#include "rendering/GraphicsContext.h"
#include "rendering/GraphicsFrame.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// A graphics context without a window: counts the frames handed to it, runs an optional hook
// for each on the calling thread and draws nothing. The frames are never locked, so the caller
// may delete them as soon as this returns.
class RecordingGraphicsContext : public GraphicsContext {
public:
    using Hook = std::function<void(GraphicsFrame&)>;
    // For callers that keep frames to draw later, which needs the projection they were made for.
    using ProjectedHook = std::function<void(GraphicsFrame&, const Matrix4&)>;

    explicit RecordingGraphicsContext(Hook hook = nullptr) {
        if (hook) {
            this->hook = [hook = std::move(hook)](GraphicsFrame& frame, const Matrix4&) {
                hook(frame);
            };
        }
    }
    explicit RecordingGraphicsContext(ProjectedHook hook) : hook(std::move(hook)) {}

    void RenderFrame(GraphicsFrame* frame, const Matrix4& projection) override {
        if (hook) {
            hook(*frame, projection);
        }
        std::lock_guard hold(lock);
        ++frames;
        frameRendered.notify_all();
    }
    void EmptyHook() override {}
    int GetWidth() const override { return 1024; }
    int GetHeight() const override { return 768; }
    void ResizeViewport(int, int) override {}

    // Waits until `count` frames have been handed over; gives up after a minute, so that a
    // broken frame loop fails the test instead of hanging it.
    bool WaitForFrames(int count) {
        std::unique_lock hold(lock);
        return frameRendered.wait_for(hold, std::chrono::minutes(1),
                                      [&] { return frames >= count; });
    }

    int Frames() {
        std::lock_guard hold(lock);
        return frames;
    }

private:
    ProjectedHook hook;
    std::mutex lock;
    std::condition_variable frameRendered;
    int frames = 0;
};
