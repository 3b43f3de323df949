#include "platform/sdl/SDLWindow_Pimpl.h"

#include "foundation/Exceptions.h"

#include <SDL.h>
#include <png.h>

#include <exception>
#include <iostream>
#include <utility>

namespace {

// Leaving full screen puts the window this far right of and below the screen's corner.
constexpr int windowedOffset = 50;
// Colour bits per channel (24 in all), and the depth buffers tried, deepest first.
constexpr int colourChannelBits = 8;
constexpr int depthBitsToTry[] = {32, 24, 16};
// Presenting waits for every display refresh, which paces the explorer's frames.
constexpr int vsyncInterval = 1;

// How long a notice stays in the title.
constexpr Uint32 noticeMilliseconds = 5000;

// The window whose thread this is; null on every other thread.
thread_local const SDLWindow_Pimpl* windowOfThisThread = nullptr;

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePointer = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The picture of a PNG file's bytes, or null when they are not one.
SurfacePointer DecodePng(const std::string& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        return nullptr;
    }
    image.format = PNG_FORMAT_RGBA;
    SurfacePointer surface(SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width),
                                                          static_cast<int>(image.height), 32,
                                                          SDL_PIXELFORMAT_RGBA32));
    if (!surface ||
        !png_image_finish_read(&image, nullptr, surface->pixels, surface->pitch, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    return surface;
}

}  // namespace

SDLWindow_Pimpl::SDLWindow_Pimpl(std::function<void()> onClose, std::string title, int width,
                                 int height, std::string iconPng)
    : width(width),
      height(height),
      title(std::move(title)),
      iconPng(std::move(iconPng)),
      windowedWidth(width),
      windowedHeight(height),
      onClose(std::move(onClose)) {
    {
        ScopedLock hold(lock);
        windowThread = std::make_unique<Thread>("window", [this] { ThreadMain(); });
        while (!startupDone) {
            windowCreated.Wait(lock);
        }
    }
    if (!startupError.empty()) {
        windowThread->Join();
        throw GeneralException(startupError);
    }
}

SDLWindow_Pimpl::~SDLWindow_Pimpl() {
    SetFullScreen(false);
    Post(Destroy);
    {
        ScopedLock hold(lock);
        while (!closed) {
            windowClosed.Wait(lock);
        }
    }
    windowThread->Join();
}

void SDLWindow_Pimpl::Show() {
    Post(ShowWindow);
}

void SDLWindow_Pimpl::SetFullScreen(bool on) {
    if (OnWindowThread()) {
        ScopedLock hold(lock);
        ApplyFullScreen(on);
    } else {
        Post(on ? EnterFullScreen : LeaveFullScreen);
    }
}

bool SDLWindow_Pimpl::IsFullScreen() {
    ScopedLock hold(lock);
    return fullScreen;
}

void SDLWindow_Pimpl::ShowNotice(std::string text) {
    {
        ScopedLock hold(lock);
        notice = std::move(text);
    }
    Post(ShowNoticeInTitle);
}

void SDLWindow_Pimpl::SetIcon() {
    if (const SurfacePointer icon = DecodePng(iconPng)) {
        SDL_SetWindowIcon(window, icon.get());
    }
}

void SDLWindow_Pimpl::OnShowNotice() {
    std::string text;
    {
        ScopedLock hold(lock);
        text = notice;
    }
    SDL_SetWindowTitle(window, (title + " - " + text).c_str());
    noticeEnds = SDL_GetTicks64() + noticeMilliseconds;
}

// The title's notice ends here, between events, so that only this thread touches the window.
bool SDLWindow_Pimpl::NextEvent(SDL_Event& event) {
    while (noticeEnds) {
        const Uint64 now = SDL_GetTicks64();
        if (now >= *noticeEnds) {
            SDL_SetWindowTitle(window, title.c_str());
            noticeEnds.reset();
        } else if (SDL_WaitEventTimeout(&event, static_cast<int>(*noticeEnds - now))) {
            return true;
        }
    }
    return SDL_WaitEvent(&event) != 0;
}

void SDLWindow_Pimpl::ThreadMain() {
    windowOfThisThread = this;
    if (!OpenWindow()) {
        ScopedLock hold(lock);
        startupError = "Cannot open the window: " + std::string(SDL_GetError());
        startupDone = true;
        windowCreated.NotifyAll();
        return;
    }
    SetIcon();
    mouse = std::make_unique<SDLWindowMouseInput>();
    mouse->SetFocused((SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0);
    surface = std::make_unique<SDLRenderSurface>(window);
    graphicsContext = std::make_unique<RenderThread>(*surface, width, height,
                                                     RenderThread::Start::Now, vsyncInterval);
    {
        ScopedLock hold(lock);
        startupDone = true;
        windowCreated.NotifyAll();
    }
    RunEventLoop();
    {
        ScopedLock hold(lock);
        closed = true;
        windowClosed.NotifyAll();
    }
    graphicsContext.reset();
    surface.reset();
    mouse.reset();
    CloseWindow();
}

bool SDLWindow_Pimpl::OpenWindow() {
    // A terminal's interrupt reaches the program as a close request (below), not as a kill.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    requestEvent = SDL_RegisterEvents(1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, colourChannelBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, colourChannelBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, colourChannelBits);
    // SDL picks the window's pixel format when it makes the window, so the depth buffer is
    // settled here: the deepest one the display offers.
    for (int depthBits : depthBitsToTry) {
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
        window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) {
            return true;
        }
    }
    // No OpenGL format at all: open the window anyway; the graphics context reports it.
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              width, height, SDL_WINDOW_HIDDEN);
    if (window) {
        return true;
    }
    SDL_Quit();
    return false;
}

// The program has one window, so its thread also shuts SDL down as a whole, which frees what
// the video subsystem leaves behind (hints, the session bus connection).
void SDLWindow_Pimpl::CloseWindow() {
    SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
}

void SDLWindow_Pimpl::RunEventLoop() {
    SDL_Event event;
    while (NextEvent(event)) {
        if (event.type == requestEvent && event.user.code == Destroy) {
            return;
        }
        // A listener that throws must not end the loop: the owner waits for it to close.
        try {
            Dispatch(event);
        } catch (const std::exception& error) {
            std::cerr << "Error: " << error.what() << std::endl;
        }
    }
    std::cerr << "Error: the window's event loop failed: " << SDL_GetError() << std::endl;
}

void SDLWindow_Pimpl::Dispatch(const SDL_Event& event) {
    if (event.type == requestEvent) {
        if (event.user.code == ShowWindow) {
            SDL_ShowWindow(window);
        } else if (event.user.code == ShowNoticeInTitle) {
            OnShowNotice();
        } else {
            SetFullScreen(event.user.code == EnterFullScreen);
        }
        return;
    }
    switch (event.type) {
        case SDL_WINDOWEVENT:
            OnWindowEvent(event.window);
            break;
        case SDL_QUIT:
            onClose();
            break;
        case SDL_KEYDOWN:
            keyboard.OnKeyDown(event.key.keysym.scancode, event.key.repeat != 0);
            break;
        case SDL_KEYUP:
            keyboard.OnKeyUp(event.key.keysym.scancode);
            break;
        case SDL_MOUSEMOTION:
            mouse->OnWindowMotion(event.motion.xrel, event.motion.yrel);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            mouse->OnWindowButton(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
            break;
    }
}

void SDLWindow_Pimpl::OnWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            onClose();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            mouse->SetFocused(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            mouse->SetFocused(false);
            SetFullScreen(false);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            FollowDrawableSize(event.data1, event.data2);
            break;
    }
}

void SDLWindow_Pimpl::Post(Request request) {
    SDL_Event event{};
    event.type = requestEvent;
    event.user.code = request;
    SDL_PushEvent(&event);
}

bool SDLWindow_Pimpl::OnWindowThread() const {
    return windowOfThisThread == this;
}

void SDLWindow_Pimpl::ApplyFullScreen(bool on) {
    if (on == fullScreen) {
        return;
    }
    SDL_Rect area{0, 0, windowedWidth, windowedHeight};
    if (on) {
        const int display = SDL_GetWindowDisplayIndex(window);
        if (display < 0 || SDL_GetDisplayBounds(display, &area) != 0) {
            return;
        }
    } else {
        area.x = area.y = windowedOffset;
    }
    fullScreen = on;
    width = area.w;
    height = area.h;
    graphicsContext->ResizeViewport(area.w, area.h);
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
    SDL_SetWindowBordered(window, on ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowAlwaysOnTop(window, on ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(window, area.w, area.h);
    SDL_SetWindowPosition(window, area.x, area.y);
    if (on) {
        SDL_RaiseWindow(window);
    }
}

// The window manager has the last word on a window's size; the drawing follows what it gave.
void SDLWindow_Pimpl::FollowDrawableSize(int newWidth, int newHeight) {
    ScopedLock hold(lock);
    if (newWidth == width && newHeight == height) {
        return;
    }
    width = newWidth;
    height = newHeight;
    graphicsContext->ResizeViewport(newWidth, newHeight);
}
