#include "platform/sdl/OSWindow.h"

#include "platform/sdl/SDLWindow_Pimpl.h"

OSWindow::OSWindow(const std::string& title, int width, int height, std::string_view iconPng)
    : pimpl(std::make_unique<SDLWindow_Pimpl>([this] { NotifyClose(); }, title, width, height,
                                              std::string(iconPng))) {}

// The close listeners are left in place: each connection takes itself out of the list when
// it goes, and emptying the list under a live connection would leave it a dangling position.
// The pointer stays set while the window closes: its render thread may still serve a capture
// whose callback shows a notice in the window, and the window takes it until that thread ends.
OSWindow::~OSWindow() {
    pimpl.get_deleter()(pimpl.get());
    static_cast<void>(pimpl.release());
}
