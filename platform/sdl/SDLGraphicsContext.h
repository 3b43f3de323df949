#pragma once

#include "foundation/ConditionVariable.h"
#include "foundation/Mutex.h"
#include "foundation/Thread.h"
#include "rendering/CommandQueue.h"
#include "rendering/FrameRenderer.h"
#include "rendering/GraphicsContext.h"

#include <SDL_video.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The explorer's graphics context: an OpenGL context on an SDL window, owned by a render
// thread that is the only one to call OpenGL. Other threads queue frames and size changes.
class SDLGraphicsContext : public GraphicsContext {
public:
    // Called with the message (empty on success) once a capture is done, on the render thread.
    using CaptureDone = std::function<void(const std::string& error)>;

    // Called on the window's thread right after the window is made. Returns when the render
    // thread has made its context current, or has found that it cannot: the program then runs
    // on without drawing, which the render thread reports on standard error.
    SDLGraphicsContext(SDL_Window* window, int width, int height);
    // Draws everything still queued, then the render thread releases the context and ends.
    ~SDLGraphicsContext() override;

    void RenderFrame(GraphicsFrame* frame, const Matrix4& projection) override;
    void EmptyHook() override {}
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    void ResizeViewport(int newWidth, int newHeight) override;

    // Where the render thread's time goes: issuing the frames' drawing, and presenting them,
    // which includes finishing whatever drawing the driver still has in hand and, where
    // vertical synchronisation is on, waiting for the display's refresh.
    struct TimeSpent {
        std::uint64_t frames;
        double renderSeconds;
        double presentSeconds;
    };

    TimeSpent GetTimeSpent() const;
    // Frames drawn (or, without OpenGL, passed through) so far.
    std::uint64_t FramesDrawn() const { return framesDrawn; }
    // After frame `frameNumber` (counted from 1; a number already passed means the next frame)
    // has been drawn, writes it as a PNG file to `path` (nothing is written for an empty path),
    // then calls `done`. The picture is read before it is presented.
    void Capture(std::uint64_t frameNumber, std::string path, CaptureDone done);

private:
    class RenderFrameCommand;
    class ResizeViewportCommand;

    struct CaptureRequest {
        std::uint64_t frameNumber;
        std::string path;
        CaptureDone done;
    };

    void ThreadMain(CommandQueue& served);
    bool CreateOpenGL();
    void DestroyOpenGL();
    void DrawFrame(GraphicsFrame& frame, const Matrix4& projection);
    void SetViewport(int newWidth, int newHeight);
    void ServeCaptures();
    std::string SavePicture(const std::string& path) const;

    SDL_Window* window;
    std::atomic<int> width;
    std::atomic<int> height;
    std::atomic<std::uint64_t> framesDrawn{0};
    std::atomic<std::int64_t> renderNanoseconds{0};
    std::atomic<std::int64_t> presentNanoseconds{0};

    // Lock order: captureLock is never held while taking another lock.
    Mutex captureLock;
    std::vector<CaptureRequest> captures;

    // Render thread only.
    SDL_GLContext glContext = nullptr;
    std::optional<FrameRenderer> renderer;
    int viewportWidth;
    int viewportHeight;

    Mutex startLock;
    ConditionVariable started;
    // Becomes true even when no context can be made, so the constructor always returns.
    bool startupDone = false;

    std::unique_ptr<CommandQueue> queue;
    std::unique_ptr<Thread> renderThread;
};
