/*
 * Runs OpenGL drawing for a window on one render thread, fed by a command queue. The constructor
 * starts the thread and waits until it has tried to make a context; the thread then serves the
 * queue until the destructor takes the queue down. Frames and size changes travel as commands, so
 * they take effect in the order they were queued. Capture requests go round the queue, in a list
 * under its own lock that is looked through after each frame is drawn. Counters and the public
 * size are atomics, readable from other threads.
 */
#include "platform/sdl/SDLGraphicsContext.h"

#include "foundation/Exceptions.h"
#include "platform/sdl/PngFile.h"
#include "rendering/GraphicsFrame.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <iostream>
#include <utility>

// Holds the frame's render lock from hand-over until it has been drawn and presented: taken
// when the command is built on the handing thread, given back when the render thread destroys
// the command. The frame's destructor waits for it, so a frame cannot go while it is queued.
class SDLGraphicsContext::RenderFrameCommand final : public CommandQueue::Command {
public:
    RenderFrameCommand(SDLGraphicsContext& context, GraphicsFrame& frame, const Matrix4& projection)
        : context(context), frame(frame), projection(projection) {
        frame.RenderLock().Lock();
    }
    ~RenderFrameCommand() override { frame.RenderLock().Unlock(); }
    RenderFrameCommand(const RenderFrameCommand&) = delete;
    RenderFrameCommand& operator=(const RenderFrameCommand&) = delete;

    void Execute() override { context.DrawFrame(frame, projection); }

private:
    SDLGraphicsContext& context;
    GraphicsFrame& frame;
    // A copy, so the caller may change its matrix as soon as RenderFrame returns.
    Matrix4 projection;
};

class SDLGraphicsContext::ResizeViewportCommand final : public CommandQueue::Command {
public:
    ResizeViewportCommand(SDLGraphicsContext& context, int width, int height)
        : context(context), width(width), height(height) {}

    void Execute() override { context.SetViewport(width, height); }

private:
    SDLGraphicsContext& context;
    int width;
    int height;
};

SDLGraphicsContext::SDLGraphicsContext(SDL_Window* window, int width, int height)
    : window(window), width(width), height(height), viewportWidth(width), viewportHeight(height) {
    ScopedLock hold(startLock);
    queue = std::make_unique<CommandQueue>(CommandQueue::contextCapacity,
                                           CommandQueue::contextBufferBytes, false);
    // The render thread serves the queue through its own reference: the destructor empties
    // the owning pointer while the thread is still inside Run.
    renderThread = std::make_unique<Thread>([this, &served = *queue] { ThreadMain(served); });
    // The lock is held from before the thread starts and given up only inside Wait, so the
    // notification cannot be missed. The loop guards against waking without one.
    while (!startupDone) {
        started.Wait(startLock);
    }
}

SDLGraphicsContext::~SDLGraphicsContext() {
    // The queue goes first: the thread has to leave Run before Join can return.
    queue.reset();
    renderThread->Join();
}

void SDLGraphicsContext::RenderFrame(GraphicsFrame* frame, const Matrix4& projection) {
    queue->Enqueue<RenderFrameCommand>(*this, *frame, projection);
}

void SDLGraphicsContext::ResizeViewport(int newWidth, int newHeight) {
    // GetWidth and GetHeight give the new size at once, while the viewport follows when the
    // command's turn comes, so frames queued earlier are still drawn at the old size.
    width = newWidth;
    height = newHeight;
    queue->Enqueue<ResizeViewportCommand>(*this, newWidth, newHeight);
}

void SDLGraphicsContext::Capture(std::uint64_t frameNumber, std::string path, CaptureDone done) {
    ScopedLock hold(captureLock);
    captures.push_back(CaptureRequest{frameNumber, std::move(path), std::move(done)});
}

void SDLGraphicsContext::ThreadMain(CommandQueue& served) {
    const bool created = CreateOpenGL();
    {
        ScopedLock hold(startLock);
        startupDone = true;
        started.NotifyAll();
    }
    if (!created) {
        std::cerr << "Error: no OpenGL context could be made (" << SDL_GetError()
                  << "); the explorer runs on without drawing" << std::endl;
    }
    // Served without a context too: commands must still be executed and destroyed, or the frames
    // they hold would stay locked and captures would go unanswered.
    served.Run();
    DestroyOpenGL();
}

bool SDLGraphicsContext::CreateOpenGL() {
    glContext = SDL_GL_CreateContext(window);
    if (!glContext) {
        return false;
    }
    if (SDL_GL_MakeCurrent(window, glContext) != 0) {
        SDL_GL_DeleteContext(glContext);
        glContext = nullptr;
        return false;
    }
    // Without vertical synchronisation (some drivers refuse it) frames are simply not paced.
    SDL_GL_SetSwapInterval(1);
    renderer.emplace();
    SetViewport(viewportWidth, viewportHeight);
    return true;
}

void SDLGraphicsContext::DestroyOpenGL() {
    if (!glContext) {
        return;
    }
    // The renderer goes while its context is still current, the reverse of the order in
    // CreateOpenGL.
    renderer.reset();
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(glContext);
    glContext = nullptr;
}

void SDLGraphicsContext::DrawFrame(GraphicsFrame& frame, const Matrix4& projection) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    if (renderer) {
        renderer->Render(frame, projection);
    }
    const Clock::time_point drawn = Clock::now();
    // Counted before captures are served, so a request for frame 1 is met by the first frame: the
    // count goes from 0 to 1, and 1 <= 1. Captures come before the swap, after which the back
    // buffer's contents are undefined. The time they take falls between the two measured spans and
    // counts in neither.
    ++framesDrawn;
    ServeCaptures();
    const Clock::time_point presenting = Clock::now();
    if (renderer) {
        SDL_GL_SwapWindow(window);
    }
    renderNanoseconds += std::chrono::nanoseconds(drawn - start).count();
    presentNanoseconds += std::chrono::nanoseconds(Clock::now() - presenting).count();
}

SDLGraphicsContext::TimeSpent SDLGraphicsContext::GetTimeSpent() const {
    constexpr double nanosecondsPerSecond = 1e9;
    // The totals are read one after another, so a frame ending in between may show in one and not
    // yet in another.
    return TimeSpent{framesDrawn, renderNanoseconds / nanosecondsPerSecond,
                     presentNanoseconds / nanosecondsPerSecond};
}

void SDLGraphicsContext::SetViewport(int newWidth, int newHeight) {
    // Remembered without a context as well; SavePicture takes the picture's size from here.
    viewportWidth = newWidth;
    viewportHeight = newHeight;
    if (glContext) {
        glViewport(0, 0, newWidth, newHeight);
        glScissor(0, 0, newWidth, newHeight);
    }
}

void SDLGraphicsContext::ServeCaptures() {
    // Requests that are due are moved out first, so pictures are written and callbacks run without
    // the lock. A callback may therefore call Capture again; its request waits for a later frame.
    std::vector<CaptureRequest> due;
    {
        ScopedLock hold(captureLock);
        for (auto request = captures.begin(); request != captures.end();) {
            // A number already passed is met too: a request for frame 5 made after 8 frames is
            // served at frame 9, as 5 <= 9.
            if (request->frameNumber <= framesDrawn) {
                due.push_back(std::move(*request));
                request = captures.erase(request);
            } else {
                ++request;
            }
        }
    }
    for (CaptureRequest& request : due) {
        const std::string error = request.path.empty() ? "" : SavePicture(request.path);
        if (request.done) {
            request.done(error);
        }
    }
}

std::string SDLGraphicsContext::SavePicture(const std::string& path) const {
    if (!glContext) {
        return "Cannot write '" + path + "': nothing is drawn without an OpenGL context";
    }
    constexpr int channels = 3;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(viewportWidth) * viewportHeight *
                                     channels);
    // OpenGL pads rows to 4 bytes by default: a row 5 pixels wide is 15 bytes but would take 16,
    // and the picture would run past the end of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, viewportWidth, viewportHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    try {
        WriteBottomUpRgbPng(path, viewportWidth, viewportHeight, pixels);
    } catch (const GeneralException& error) {
        // Turned into a message for the callback, so that a failed write does not end the render
        // thread.
        return error.what();
    }
    return "";
}
