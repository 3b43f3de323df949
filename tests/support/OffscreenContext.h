#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/egl/EGLRenderSurface.h"

// The explorer's off-screen surface (an OpenGL context on Mesa's software renderer with an RGBA
// pbuffer and a depth buffer, no window system needed) made current on the constructing thread
// for as long as the object lives, for tests that draw and read pixels on their own thread.
// Throws GeneralException when the machine offers no such context.
class OffscreenContext {
public:
    OffscreenContext(int width, int height);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // The colour at (x, y), counted from the bottom-left corner, as 8-bit RGBA.
    std::array<std::uint8_t, 4> Pixel(int x, int y) const;
    std::string Renderer() const;

private:
    EGLRenderSurface surface;
};
