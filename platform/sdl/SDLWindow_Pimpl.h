#pragma once

#include "foundation/ConditionVariable.h"
#include "foundation/Mutex.h"
#include "foundation/Thread.h"
#include "platform/sdl/OSWindow.h"
#include "platform/sdl/SDLRenderSurface.h"
#include "platform/sdl/SDLWindowKeyboardInput.h"
#include "platform/sdl/SDLWindowMouseInput.h"
#include "rendering/RenderThread.h"

#include <SDL_events.h>
#include <SDL_video.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The window on SDL. Its thread owns SDL's video subsystem and event loop, makes the window,
// the mouse source, the OpenGL surface and the render thread that draws on it,
// and turns SDL's events into key, mouse and close events. Window changes asked for on other
// threads are posted to it as events, so SDL's window calls all happen on that thread.
class SDLWindow_Pimpl : public OSWindow::Pimpl {
public:
    // Returns when the window and its sources exist; throws GeneralException when the window
    // cannot be opened.
    SDLWindow_Pimpl(std::function<void()> onClose, std::string title, int width, int height,
                    std::string iconPng);
    // Leaves full screen, ends the event loop and joins the window thread.
    ~SDLWindow_Pimpl() override;

    GraphicsContext* GetGraphicsContext() override { return graphicsContext.get(); }
    KeyboardInput* GetKeyboardInput() override { return &keyboard; }
    MouseInput* GetMouseInput() override { return mouse.get(); }
    float GetWidth() override { return static_cast<float>(width); }
    float GetHeight() override { return static_cast<float>(height); }
    void Show() override;
    void SetFullScreen(bool on) override;
    bool IsFullScreen() override;
    void ShowNotice(std::string notice) override;
    std::uint64_t FramesDrawn() override { return graphicsContext->FramesDrawn(); }
    void Capture(std::uint64_t frameNumber, std::string path, OSWindow::CaptureDone done) override {
        graphicsContext->Capture(frameNumber, std::move(path), std::move(done));
    }
    void VisitFrame(std::uint64_t frameNumber, RenderThread::FrameVisit visit) override {
        graphicsContext->VisitFrame(frameNumber, std::move(visit));
    }
    void TakePicture(std::uint64_t frameNumber, RenderThread::PictureTaken taken) override {
        graphicsContext->TakePicture(frameNumber, std::move(taken));
    }

private:
    // The codes of the events other threads post to the window thread.
    enum Request : Sint32 {
        ShowWindow,
        EnterFullScreen,
        LeaveFullScreen,
        ShowNoticeInTitle,
        Destroy
    };

    void ThreadMain();
    bool OpenWindow();
    void CloseWindow();
    void RunEventLoop();
    void Dispatch(const SDL_Event& event);
    void OnWindowEvent(const SDL_WindowEvent& event);
    void Post(Request request);
    void SetIcon();
    void OnShowNotice();
    bool NextEvent(SDL_Event& event);
    bool OnWindowThread() const;
    // The caller holds `lock` and runs on the window thread.
    void ApplyFullScreen(bool on);
    void FollowDrawableSize(int newWidth, int newHeight);

    std::unique_ptr<Thread> windowThread;
    // Guards fullScreen, closed, notice and the start-up hand-shake.
    Mutex lock;
    ConditionVariable windowCreated;
    bool startupDone = false;
    std::string startupError;
    SDL_Window* window = nullptr;
    Uint32 requestEvent = 0;
    std::unique_ptr<SDLRenderSurface> surface;
    std::unique_ptr<RenderThread> graphicsContext;
    SDLWindowKeyboardInput keyboard;
    std::unique_ptr<SDLWindowMouseInput> mouse;
    bool closed = false;
    ConditionVariable windowClosed;
    std::atomic<int> width;
    std::atomic<int> height;
    std::string title;
    std::string iconPng;
    std::string notice;
    // When the notice in the title ends; used on the window thread only.
    std::optional<Uint64> noticeEnds;
    int windowedWidth;
    int windowedHeight;
    bool fullScreen = false;
    std::function<void()> onClose;
};
