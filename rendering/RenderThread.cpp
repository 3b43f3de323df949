/*
 * Runs one thread that draws queued frames to a surface and hands their results to whoever asked.
 * RenderFrame and ResizeViewport put commands into the queue; the render thread runs them in
 * ThreadMain, and DrawFrame takes the due requests, draws, serves them and presents. Launch must
 * have set up the queue before anything is enqueued, which the accepting flag tells the other
 * threads. Requests for captures bypass the queue and wait in a list under captureLock until a
 * frame with their number, or a later one, is drawn.
 */
#include "rendering/RenderThread.h"

#include "foundation/Exceptions.h"
#include "foundation/Thread.h"
#include "rendering/CommandQueue.h"
#include "rendering/FrameRenderer.h"
#include "rendering/GraphicsDriverResidency.h"
#include "rendering/GraphicsFrame.h"
#include "rendering/PngFile.h"
#include "rendering/RenderSurface.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <iostream>
#include <iterator>
#include <utility>

namespace {

// The drawing used when the constructor is given none: it forwards frames to a FrameRenderer and
// reads pictures back from the back buffer. It needs the context current for each call except its
// destructor.
class OpenGLDrawing final : public RenderThread::Drawing {
public:
    void SetViewport(int width, int height) override {
        glViewport(0, 0, width, height);
        glScissor(0, 0, width, height);
    }

    bool Draw(GraphicsFrame& frame, const Matrix4& projection,
              const std::atomic<bool>& stop) override {
        // Passed by address, so that the renderer can see the flag change while it is drawing.
        return renderer.Render(frame, projection, &stop);
    }

    std::vector<std::uint8_t> ReadPixels(int width, int height) override {
        constexpr int channels = 3;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * channels);
        // OpenGL pads rows to 4 bytes by default: a row of 5 pixels would take 16 bytes instead of
        // 15, and the read would run past the tightly sized vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

private:
    // Its destructor makes no OpenGL call, so it may go after the context has been released.
    FrameRenderer renderer;
};

}  // namespace

// Holds the frame's render lock from hand-over until it has been drawn and presented: taken
// when the command is built on the handing thread, given back when the render thread destroys
// the command. The frame's destructor waits for it, so a frame cannot go while it is queued.
class RenderThread::RenderFrameCommand final : public CommandQueue::Command {
public:
    RenderFrameCommand(RenderThread& context, GraphicsFrame& frame, const Matrix4& projection)
        : context(context), frame(frame), projection(projection) {
        frame.RenderLock().Lock();
    }
    ~RenderFrameCommand() override { frame.RenderLock().Unlock(); }
    RenderFrameCommand(const RenderFrameCommand&) = delete;
    RenderFrameCommand& operator=(const RenderFrameCommand&) = delete;

    void Execute() override { context.DrawFrame(frame, projection); }

private:
    RenderThread& context;
    GraphicsFrame& frame;
    // A copy, because the command runs after RenderFrame has returned and the caller's matrix may
    // be gone by then.
    Matrix4 projection;
};

class RenderThread::ResizeViewportCommand final : public CommandQueue::Command {
public:
    ResizeViewportCommand(RenderThread& context, int width, int height)
        : context(context), width(width), height(height) {}

    void Execute() override { context.SetViewport(width, height); }

private:
    RenderThread& context;
    int width;
    int height;
};

RenderThread::RenderThread(RenderSurface& surface, int width, int height, Start start,
                           int swapInterval)
    : RenderThread(surface, width, height, start, swapInterval, std::make_unique<OpenGLDrawing>()) {
}

RenderThread::RenderThread(RenderSurface& surface, int width, int height, Start start,
                           int swapInterval, std::unique_ptr<Drawing> drawing)
    : surface(surface),
      swapInterval(swapInterval),
      drawing(std::move(drawing)),
      width(width),
      height(height) {
    // Done in the body, when the members are all built, since the new thread uses them as soon as
    // it runs.
    if (start == Start::Now) {
        Launch();
    }
}

RenderThread::~RenderThread() {
    if (!renderThread) {
        return;
    }
    // The queue must go before the join: the thread ends only after Run returns, and nothing else
    // here makes it return.
    queue.reset();
    renderThread->Join();
}

void RenderThread::StartDrawing() {
    if (!accepting) {
        Launch();
    }
}

void RenderThread::Launch() {
    {
        ScopedLock hold(sizeLock);
        queue = std::make_unique<CommandQueue>(CommandQueue::contextCapacity,
                                               CommandQueue::contextBufferBytes, false);
        // The render thread serves the queue through its own reference: the destructor empties
        // the owning pointer while the thread is still inside Run.
        renderThread =
            std::make_unique<Thread>("render", [this, &served = *queue] { ThreadMain(served); });
        // Set last, so that a thread that reads true without the lock finds the queue in place.
        accepting = true;
    }
    // Waits with sizeLock released, so a resize from another thread is not held up while the
    // surface makes its context.
    started.Wait();
}

void RenderThread::RenderFrame(GraphicsFrame* frame, const Matrix4& projection) {
    if (!accepting) {
        return;
    }
    // The command is built on this thread, so the call waits here if the frame's render lock is
    // still held.
    queue->Enqueue<RenderFrameCommand>(*this, *frame, projection);
}

void RenderThread::ResizeViewport(int newWidth, int newHeight) {
    bool queued = false;
    {
        ScopedLock hold(sizeLock);
        width = newWidth;
        height = newHeight;
        // Read under the same lock that Launch holds: if false, the size just recorded is there
        // for TakeContext to apply; if true, the render thread may already have read the old size
        // and needs a command.
        queued = accepting;
    }
    if (queued) {
        queue->Enqueue<ResizeViewportCommand>(*this, newWidth, newHeight);
    }
}

void RenderThread::Capture(std::uint64_t frameNumber, std::string path, CaptureDone done) {
    ScopedLock hold(captureLock);
    // The filled fields tell ServeCaptures what kind of request it is: here neither visit nor
    // taken is set, so path and done count.
    captures.push_back(
        CaptureRequest{frameNumber, std::move(path), std::move(done), nullptr, nullptr});
}

void RenderThread::VisitFrame(std::uint64_t frameNumber, FrameVisit visit) {
    ScopedLock hold(captureLock);
    captures.push_back(CaptureRequest{frameNumber, "", nullptr, std::move(visit), nullptr});
}

void RenderThread::TakePicture(std::uint64_t frameNumber, PictureTaken taken) {
    ScopedLock hold(captureLock);
    captures.push_back(CaptureRequest{frameNumber, "", nullptr, nullptr, std::move(taken)});
}

RenderThread::TimeSpent RenderThread::GetTimeSpent() const {
    constexpr double nanosecondsPerSecond = 1e9;
    return TimeSpent{framesDrawn, renderNanoseconds / nanosecondsPerSecond,
                     presentNanoseconds / nanosecondsPerSecond};
}

void RenderThread::ThreadMain(CommandQueue& served) {
    const bool current = TakeContext();
    // Signalled whether or not there is a context, and before Run, which does not return until the
    // queue ends.
    started.Signal();
    served.Run();
    // Without a context Run still serves the queue, so frames get their render locks back, but
    // there is nothing to release.
    if (current) {
        surface.ReleaseCurrent();
    }
}

// Whatever happens here, the start-up wait must end: a surface that throws counts as one
// without a context.
bool RenderThread::TakeContext() {
    try {
        if (!surface.MakeCurrent()) {
            return false;
        }
    } catch (const std::exception& error) {
        std::cerr << "Error: " << error.what() << std::endl;
        return false;
    }
    KeepGraphicsDriversLoaded();
    paced = surface.SetSwapInterval(swapInterval);
    // Must be set before SetViewport, which passes the size on to the drawing only when there is a
    // context.
    hasContext = true;
    SetViewport(width, height);
    return true;
}

void RenderThread::DrawFrame(GraphicsFrame& frame, const Matrix4& projection) {
    // Leaves before any capture is taken from the list; the frame's lock is still given back when
    // the command is destroyed.
    if (dropping) {
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // Taken before drawing, so that what is saved is drawn for it; asked for later, it waits
    // for the next frame.
    std::vector<CaptureRequest> due = TakeDueCaptures(framesDrawn + 1);
    // Visits and pictures handed over have an empty path, so they leave the frame's look as it is.
    const bool savesPicture = std::any_of(due.begin(), due.end(),
                                          [](const CaptureRequest& r) { return !r.path.empty(); });
    if (hasContext) {
        if (savesPicture) {
            // A picture saved from a window gets the finish of a file, the same as a frame of
            // the same flight written to a folder.
            frame.SetLook(Look::For(frame.GetLook().style, Look::Output::File));
        }
        if (!drawing->Draw(frame, projection, dropping)) {
            // The frame is not counted, so the next one gets the same number and finds these
            // requests due again.
            ReturnCaptures(due);
            return;
        }
    }
    const Clock::time_point drawn = Clock::now();
    // Counted before the captures are served, so a callback that asks for FramesDrawn gets a
    // number that includes this frame.
    ++framesDrawn;
    // Must come before Present, since the back buffer's contents are undefined once it has been
    // swapped.
    ServeCaptures(due, frame, projection);
    // A second reading of the clock keeps the time spent on captures out of both totals.
    const Clock::time_point presenting = Clock::now();
    if (hasContext) {
        surface.Present();
    }
    renderNanoseconds += std::chrono::nanoseconds(drawn - start).count();
    presentNanoseconds += std::chrono::nanoseconds(Clock::now() - presenting).count();
}

void RenderThread::SetViewport(int newWidth, int newHeight) {
    // Kept apart from width and height, which may already hold a newer size whose command is still
    // queued; pictures are read at the size the frame was drawn with.
    viewportWidth = newWidth;
    viewportHeight = newHeight;
    if (hasContext) {
        drawing->SetViewport(newWidth, newHeight);
    }
}

std::vector<RenderThread::CaptureRequest> RenderThread::TakeDueCaptures(std::uint64_t frameNumber) {
    std::vector<CaptureRequest> due;
    ScopedLock hold(captureLock);
    for (auto request = captures.begin(); request != captures.end();) {
        // With four frames drawn, DrawFrame asks for 5, and requests for frames 1 to 5 are due
        // while one for 6 stays.
        if (request->frameNumber <= frameNumber) {
            due.push_back(std::move(*request));
            request = captures.erase(request);
        } else {
            ++request;
        }
    }
    // The requests are served from this separate list after the lock is released, so a callback
    // may itself ask for another capture.
    return due;
}

void RenderThread::ReturnCaptures(std::vector<CaptureRequest>& due) {
    ScopedLock hold(captureLock);
    // Requests made during the abandoned drawing are already in the list; inserting at the front
    // keeps the older ones ahead of them.
    captures.insert(captures.begin(), std::make_move_iterator(due.begin()),
                    std::make_move_iterator(due.end()));
}

void RenderThread::ServeCaptures(std::vector<CaptureRequest>& due, const GraphicsFrame& frame,
                                 const Matrix4& projection) {
    for (CaptureRequest& request : due) {
        if (request.visit) {
            request.visit(frame, projection);
            continue;
        }
        if (request.taken) {
            HandPicture(request.taken);
            continue;
        }
        // An empty path writes nothing and counts as success, so done then serves as a plain
        // notice that the frame was drawn.
        const std::string error = request.path.empty() ? "" : SavePicture(request.path);
        if (request.done) {
            request.done(error);
        }
    }
}

// Returns the reason why there is no picture to read, or an empty string when there is one. Both
// ways of delivering a picture ask this before they call ReadPixels.
std::string RenderThread::PictureMissing(const std::string& path) const {
    if (!hasContext) {
        return "Cannot write '" + path + "': nothing is drawn without an OpenGL context";
    }
    if (viewportWidth <= 0 || viewportHeight <= 0) {
        return "Cannot write '" + path + "': the picture is empty";
    }
    return "";
}

void RenderThread::HandPicture(const PictureTaken& taken) {
    // There is no file here, so these words stand in the message where a path would.
    const std::string missing = PictureMissing("the picture");
    if (!missing.empty()) {
        taken(0, 0, {}, missing);
        return;
    }
    taken(viewportWidth, viewportHeight, drawing->ReadPixels(viewportWidth, viewportHeight), "");
}

std::string RenderThread::SavePicture(const std::string& path) {
    if (std::string missing = PictureMissing(path); !missing.empty()) {
        return missing;
    }
    try {
        WriteBottomUpRgbPng(path, viewportWidth, viewportHeight,
                            drawing->ReadPixels(viewportWidth, viewportHeight));
    } catch (const GeneralException& error) {
        // The failure becomes the message for done, and the render thread goes on to present the
        // frame.
        return error.what();
    }
    return "";
}
