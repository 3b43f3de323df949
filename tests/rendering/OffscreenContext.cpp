/*
 * Sets up an OpenGL context that needs no window, drawing to a pbuffer of the given size, and
 * reads back pixels and the renderer's name. The constructor goes from display to configuration,
 * surface and context, each step using the handles of those before it, and leaves the context
 * current on the calling thread; a failed step throws.
 */
#include "OffscreenContext.h"

#include "foundation/Exceptions.h"

#include <epoxy/gl.h>

namespace {

// eglGetError() reports on the thread's latest EGL call, so this has to be called before another
// one is made.
[[noreturn]] void Fail(const std::string& step) {
    throw GeneralException("No off-screen OpenGL context: " + step + " failed (EGL error " +
                           std::to_string(eglGetError()) + ")");
}

}  // namespace

OffscreenContext::OffscreenContext(int width, int height) {
    display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        Fail("opening the surfaceless display");
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // Finding no match is not an error to EGL: the call succeeds with a count of 0, so the count
    // is tested as well.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount == 0) {
        Fail("choosing an RGBA configuration with depth");
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) {
        Fail("creating the pbuffer");
    }
    // Has to come before eglCreateContext, which creates a context for the currently bound API;
    // EGL's default is OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        Fail("binding desktop OpenGL");
    }
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        Fail("creating the context");
    }
    // The pbuffer serves for both drawing and reading, so glReadPixels returns what was drawn.
    if (!eglMakeCurrent(display, surface, surface, context)) {
        Fail("making the context current");
    }
    glViewport(0, 0, width, height);
}

// The display stays initialised for the life of the process: it is shared by every context on
// it, and terminating it unloads the driver, whose own remaining allocations would then be
// reported as leaks from an unknown module.
OffscreenContext::~OffscreenContext() {
    // Released first, because EGL puts off destroying a context or surface that is still current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT) {
        eglDestroyContext(display, context);
    }
    if (surface != EGL_NO_SURFACE) {
        eglDestroySurface(display, surface);
    }
}

// Coordinates count from the lower left corner, as in OpenGL.
std::array<std::uint8_t, 4> OffscreenContext::Pixel(int x, int y) const {
    std::array<std::uint8_t, 4> rgba{};
    glFinish();
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

std::string OffscreenContext::Renderer() const {
    return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}
