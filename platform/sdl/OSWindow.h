#pragma once

#include "platform/GenericWindow.h"
#include "rendering/RenderThread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// The explorer's top-level window: run by a thread of its own, owning the OpenGL graphics
// context drawn into it and its keyboard and mouse sources, and able to switch between a
// window and a borderless screen-sized one. The platform's work is behind Pimpl.
class OSWindow : public GenericWindow {
public:
    // Called with the message (empty on success) once a capture is done.
    using CaptureDone = std::function<void(const std::string& error)>;

    class Pimpl {
    public:
        virtual ~Pimpl() = default;
        virtual GraphicsContext* GetGraphicsContext() = 0;
        virtual KeyboardInput* GetKeyboardInput() = 0;
        virtual MouseInput* GetMouseInput() = 0;
        virtual float GetWidth() = 0;
        virtual float GetHeight() = 0;
        virtual void Show() = 0;
        virtual void SetFullScreen(bool on) = 0;
        virtual void ShowNotice(std::string notice) = 0;
        virtual bool IsFullScreen() = 0;
        virtual std::uint64_t FramesDrawn() = 0;
        virtual void Capture(std::uint64_t frameNumber, std::string path, CaptureDone done) = 0;
        virtual void VisitFrame(std::uint64_t frameNumber, RenderThread::FrameVisit visit) = 0;
        virtual void TakePicture(std::uint64_t frameNumber, RenderThread::PictureTaken taken) = 0;
    };

    // Returns when the window, its graphics context and its input sources exist; the window
    // is not on screen yet. Throws GeneralException when no window can be opened (no display,
    // for one). `iconPng`, a PNG picture, is the icon the desktop shows for the window; an
    // empty or unreadable one leaves the desktop's default.
    OSWindow(const std::string& title, int width, int height, std::string_view iconPng = {});
    // Closes the window and waits for its thread, then forgets the close listeners.
    ~OSWindow() override;

    GraphicsContext* GetGraphicsContext() override { return pimpl->GetGraphicsContext(); }
    KeyboardInput* GetKeyboardInput() override { return pimpl->GetKeyboardInput(); }
    MouseInput* GetMouseInput() override { return pimpl->GetMouseInput(); }
    float GetWidth() override { return pimpl->GetWidth(); }
    float GetHeight() override { return pimpl->GetHeight(); }

    // Puts the window on screen, from where the user can close it or type into it: callers
    // connect their close and key listeners first, so that no early request is lost.
    void Show() { pimpl->Show(); }

    // Safe from any thread. Full screen covers the screen without changing the display mode
    // and hides the pointer; leaving it restores the size asked for at construction.
    void SetFullScreen(bool on) { pimpl->SetFullScreen(on); }
    bool IsFullScreen() { return pimpl->IsFullScreen(); }

    // Safe from any thread. The title reads "TITLE - notice" for a few seconds, where the
    // user sees it without a terminal, then TITLE again; a later notice replaces the one shown.
    void ShowNotice(std::string notice) { pimpl->ShowNotice(std::move(notice)); }

    // Frames presented so far, a PNG picture of a coming frame, and a coming frame itself
    // (see RenderThread).
    std::uint64_t FramesDrawn() { return pimpl->FramesDrawn(); }
    void Capture(std::uint64_t frameNumber, std::string path, CaptureDone done) {
        pimpl->Capture(frameNumber, std::move(path), std::move(done));
    }
    void VisitFrame(std::uint64_t frameNumber, RenderThread::FrameVisit visit) {
        pimpl->VisitFrame(frameNumber, std::move(visit));
    }
    void TakePicture(std::uint64_t frameNumber, RenderThread::PictureTaken taken) {
        pimpl->TakePicture(frameNumber, std::move(taken));
    }

private:
    std::unique_ptr<Pimpl> pimpl;
};
