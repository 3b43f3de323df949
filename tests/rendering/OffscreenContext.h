#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <epoxy/egl.h>

// An OpenGL compatibility context on Mesa's software renderer with an off-screen RGBA
// framebuffer and a depth buffer, made current on the constructing thread. It needs no window
// system: EGL on the surfaceless platform with a pbuffer. Throws GeneralException when the
// machine offers no such context.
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
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};
