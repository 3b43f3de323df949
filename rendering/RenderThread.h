#pragma once

#include "foundation/Mutex.h"
#include "foundation/Semaphore.h"
#include "rendering/GraphicsContext.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CommandQueue;
class RenderSurface;
class Thread;

// The graphics context of one surface: a render thread that owns the surface's OpenGL context
// and is the only thread to call OpenGL for it. Other threads queue frames and size changes;
// the thread draws each frame, serves the captures due, presents, and only then gives the
// frame back.
//
// A surface whose context can only be made current later (a canvas not yet on screen) starts
// with Start::Later: until StartDrawing, frames handed over are dropped at once, without
// taking their render lock, so a view drawn while it is being built cannot wait on a thread
// that does not run yet. Sizes are recorded all along and applied when drawing starts.
class RenderThread : public GraphicsContext {
public:
    enum class Start { Now, Later };

    // Called with the message (empty on success) once a capture is done, on the render thread.
    using CaptureDone = std::function<void(const std::string& error)>;
    // Called on the render thread with a frame just drawn and the projection it was drawn
    // with. The frame, and the models it refers to, stay valid during the call.
    using FrameVisit = std::function<void(const GraphicsFrame& frame, const Matrix4& projection)>;
    // Called on the render thread with a frame's picture as 8-bit RGB rows, bottom row first,
    // or with no pixels and the message saying why there are none.
    using PictureTaken = std::function<void(
        int width, int height, const std::vector<std::uint8_t>& pixels, const std::string& error)>;

    // What the render thread does with a current context: OpenGL through a FrameRenderer
    // unless another is given, which lets tests follow the hand-overs without a driver. Every
    // call comes from the render thread.
    class Drawing {
    public:
        virtual ~Drawing() = default;
        virtual void SetViewport(int width, int height) = 0;
        // Draws into the back buffer; the render thread presents it. Returns false when it
        // gave the frame up part-way because `stop` was set.
        virtual bool Draw(GraphicsFrame& frame, const Matrix4& projection,
                          const std::atomic<bool>& stop) = 0;
        // The back buffer as 8-bit RGB rows, bottom row first, as the PNG writer takes them.
        virtual std::vector<std::uint8_t> ReadPixels(int width, int height) = 0;
    };

    // Where the render thread's time goes: issuing the frames' drawing, and presenting them,
    // which includes finishing whatever drawing the driver still has in hand and, where the
    // swap interval is set, waiting for the display's refresh.
    struct TimeSpent {
        std::uint64_t frames;
        double renderSeconds;
        double presentSeconds;
    };

    // With Start::Now, returns once the render thread has made the surface's context current
    // or found that it cannot; the program then runs on without drawing. `swapInterval` is
    // asked of the surface once its context is current.
    RenderThread(RenderSurface& surface, int width, int height, Start start, int swapInterval);
    RenderThread(RenderSurface& surface, int width, int height, Start start, int swapInterval,
                 std::unique_ptr<Drawing> drawing);
    // Draws everything still queued, then the render thread releases the context and ends.
    ~RenderThread() override;
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    // Starts the render thread of a Start::Later context, on the thread that may hand over
    // the context (a GUI toolkit's), once the surface can take it. Returns as the constructor
    // of a Start::Now context does; later calls return at once.
    void StartDrawing();
    // Whether the render thread holds a context, and whether presenting waits for the
    // display; both false until drawing has started.
    bool HasContext() const { return hasContext; }
    bool IsPaced() const { return paced; }

    void RenderFrame(GraphicsFrame* frame, const Matrix4& projection) override;
    void EmptyHook() override {}
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    void ResizeViewport(int newWidth, int newHeight) override;
    // A frame dropped is neither counted nor presented, and the captures due at it wait for
    // the next frame drawn.
    void DropFrames(bool on) override { dropping = on; }

    TimeSpent GetTimeSpent() const;
    // Frames drawn (or, without a context, passed through) so far; dropped frames not counted.
    std::uint64_t FramesDrawn() const { return framesDrawn; }
    // After frame `frameNumber` (counted from 1; a number already passed means the next frame)
    // has been drawn, writes it as a PNG file to `path` (nothing is written for an empty path),
    // then calls `done`. A frame saved so is drawn as for a file (Look::Output::File). The picture
    // is read before it is presented. Captures due at the same frame are served in the order asked
    // for.
    void Capture(std::uint64_t frameNumber, std::string path, CaptureDone done);
    // Like a capture without a picture: once frame `frameNumber` (or, for a number already
    // passed, the next) has been drawn, calls `visit` with it, in turn with the captures due.
    void VisitFrame(std::uint64_t frameNumber, FrameVisit visit);
    // Like a capture, but the picture is handed to `taken` instead of being written.
    void TakePicture(std::uint64_t frameNumber, PictureTaken taken);

private:
    class RenderFrameCommand;
    class ResizeViewportCommand;

    // A picture to write (path and done), a frame to visit, or a picture to hand over.
    struct CaptureRequest {
        std::uint64_t frameNumber;
        std::string path;
        CaptureDone done;
        FrameVisit visit;
        PictureTaken taken;
    };

    void Launch();
    void ThreadMain(CommandQueue& served);
    bool TakeContext();
    void DrawFrame(GraphicsFrame& frame, const Matrix4& projection);
    void SetViewport(int newWidth, int newHeight);
    // The captures due at frame `frameNumber`, in the order asked for, out of the list.
    std::vector<CaptureRequest> TakeDueCaptures(std::uint64_t frameNumber);
    // Puts captures taken for a frame that was given up back in front of the others.
    void ReturnCaptures(std::vector<CaptureRequest>& due);
    void ServeCaptures(std::vector<CaptureRequest>& due, const GraphicsFrame& frame,
                       const Matrix4& projection);
    std::string SavePicture(const std::string& path);
    void HandPicture(const PictureTaken& taken);
    std::string PictureMissing(const std::string& path) const;

    RenderSurface& surface;
    const int swapInterval;
    std::unique_ptr<Drawing> drawing;
    std::atomic<int> width;
    std::atomic<int> height;
    // Set once the queue and the thread exist; read without a lock by RenderFrame.
    std::atomic<bool> accepting{false};
    std::atomic<bool> hasContext{false};
    std::atomic<bool> paced{false};
    std::atomic<bool> dropping{false};
    std::atomic<std::uint64_t> framesDrawn{0};
    std::atomic<std::int64_t> renderNanoseconds{0};
    std::atomic<std::int64_t> presentNanoseconds{0};

    // Held while a size is recorded and while drawing starts, so a resize either comes before
    // the start (and the start applies it) or is queued behind it. Never held while waiting
    // for the queue.
    Mutex sizeLock;

    // Lock order: captureLock is never held while taking another lock.
    Mutex captureLock;
    std::vector<CaptureRequest> captures;

    // Render thread only.
    int viewportWidth = 0;
    int viewportHeight = 0;

    // Signalled once the render thread has taken the context, or found that it cannot, so the
    // start-up wait always ends.
    Semaphore started{0};

    std::unique_ptr<CommandQueue> queue;
    std::unique_ptr<Thread> renderThread;
};
