#pragma once

#include "platform/MouseInput.h"

#include <array>
#include <atomic>
#include <memory>

// The window's mouse. Motion comes from the X server's raw device events, read on a thread of
// its own: they are relative device motion that goes on when the pointer is held at the edge
// of the screen, and they leave the pointer free and visible. Where raw events are not to be
// had (another window system, an X server without the input extension), the window thread
// feeds the pointer's own motion instead, which stops at the screen's edge. Either way, input
// counts only while the window has the focus.
class SDLWindowMouseInput : public MouseInput {
public:
    // Returns when the reader is ready, or knows it has nothing to read.
    SDLWindowMouseInput();
    // Wakes the reader and joins it.
    ~SDLWindowMouseInput() override;

    // Called by the window thread when the window gains or loses the focus.
    void SetFocused(bool focused);
    bool ReadsRawMotion() const;

    // The window's own pointer events, used only when raw motion is not read. `button` is an
    // X/SDL button number: 1 left, 2 middle, 3 right.
    void OnWindowMotion(int dx, int dy);
    void OnWindowButton(int button, bool pressed);

private:
    class RawMotionReader;
    friend class RawMotionReader;

    void ReportMotion(int dx, int dy);
    // Fires a button event only when the button's state changes.
    void ReportButton(int button, bool pressed);

    std::atomic<bool> focused{false};
    // Written only by the thread that reports input: the reader, or the window thread.
    std::array<bool, 3> buttonDown{};
    std::unique_ptr<RawMotionReader> reader;
};
