/*
 * Builds the off-screen context step by step, storing each handle in a member as soon as it is
 * obtained. When a step fails, MakeCurrent relies on those members to let ReleaseCurrent destroy
 * whatever was made so far. The destructor destroys nothing, so context and pbuffer last until
 * ReleaseCurrent.
 */
#include "platform/egl/EGLRenderSurface.h"

#include <iostream>
#include <string>

namespace {

constexpr EGLint configAttributes[] = {EGL_SURFACE_TYPE,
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

}  // namespace

// The display stays initialised for the life of the process: terminating it unloads the
// driver, whose own remaining allocations would then be reported as leaks of an unknown module.
EGLRenderSurface::~EGLRenderSurface() = default;

bool EGLRenderSurface::MakeCurrent() {
    if (Create()) {
        return true;
    }
    // The error is read before ReleaseCurrent, whose own EGL calls would overwrite it.
    std::cerr << "Error: no off-screen OpenGL context of " << width << "x" << height
              << " could be made (EGL error " << eglGetError() << ")" << std::endl;
    ReleaseCurrent();
    return false;
}

bool EGLRenderSurface::Create() {
    display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        return false;
    }
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // eglChooseConfig also succeeds when no config matches, so the count has to be checked as
    // well.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount == 0) {
        return false;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    // The bound API is per-thread state that decides which kind of context eglCreateContext makes;
    // EGL's default is OpenGL ES.
    if (surface == EGL_NO_SURFACE || !eglBindAPI(EGL_OPENGL_API)) {
        return false;
    }
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    return context != EGL_NO_CONTEXT && eglMakeCurrent(display, surface, surface, context);
}

void EGLRenderSurface::ReleaseCurrent() {
    if (display == EGL_NO_DISPLAY) {
        return;
    }
    // Unbinding comes first, since EGL puts off destroying a context or surface while it is
    // current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT) {
        eglDestroyContext(display, context);
        // Resetting the handles lets a repeated call skip what is already destroyed.
        context = EGL_NO_CONTEXT;
    }
    if (surface != EGL_NO_SURFACE) {
        eglDestroySurface(display, surface);
        surface = EGL_NO_SURFACE;
    }
}
