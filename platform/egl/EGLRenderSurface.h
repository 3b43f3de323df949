#pragma once

#include "rendering/RenderSurface.h"

#include <epoxy/egl.h>

// An off-screen OpenGL context of a fixed size: EGL on Mesa's surfaceless platform with a
// pbuffer, so that pictures can be drawn at any size without a window system. The render
// thread that uses it makes it.
class EGLRenderSurface : public RenderSurface {
public:
    EGLRenderSurface(int width, int height) : width(width), height(height) {}
    ~EGLRenderSurface() override;
    EGLRenderSurface(const EGLRenderSurface&) = delete;
    EGLRenderSurface& operator=(const EGLRenderSurface&) = delete;

    // Creates the context and its pbuffer and makes them current; reports on standard error
    // when it cannot.
    bool MakeCurrent() override;
    // Makes no context current and destroys the context and the pbuffer.
    void ReleaseCurrent() override;
    // A pbuffer has nothing to show: pictures leave only through captures.
    void Present() override {}

private:
    bool Create();

    int width;
    int height;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};
