#include "platform/sdl/OSWindow.h"

#include "platform/sdl/SDLWindow_Pimpl.h"

OSWindow::OSWindow(const std::string& title, int width, int height)
    : pimpl(std::make_unique<SDLWindow_Pimpl>([this] { NotifyClose(); }, title, width, height)) {}

// The close listeners are left in place: each connection takes itself out of the list when
// it goes, and emptying the list under a live connection would leave it a dangling position.
OSWindow::~OSWindow() {
    pimpl.reset();
}
