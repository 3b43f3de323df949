/*
 * Carries an OpenGL context from the GUI thread, where it is made, to a render thread that draws
 * and presents with plain GLX calls. Construction builds the render thread unstarted; StartDrawing
 * makes the context current once to read its GLX handles, releases it and then starts the thread.
 * Frames and viewport sizes are passed on to that thread.
 */
#include "editor/wx/wxWidgetGraphicsContext.h"

#include "editor/core/ViewportSize.h"

// Before the toolkit's canvas header, which includes the system's OpenGL header.
#include <epoxy/glx.h>

#include <wx/glcanvas.h>

namespace {

std::unique_ptr<RenderThread> MakeRenderThread(RenderSurface& surface, wxGLCanvas& canvas,
                                               int swapInterval) {
    const wxSize client = canvas.GetClientSize();
    const ViewportSize size = ViewportSize::OfClientArea(client.GetWidth(), client.GetHeight());
    // Start::Later because the surface has no GLX handles until StartDrawing takes them.
    return std::make_unique<RenderThread>(surface, size.width, size.height,
                                          RenderThread::Start::Later, swapInterval);
}

}  // namespace

wxGLAttributes wxWidgetGraphicsContext::CanvasAttributes() {
    constexpr int depthBits = 24;
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(depthBits).EndList();
    return attributes;
}

wxWidgetGraphicsContext::wxWidgetGraphicsContext(wxGLCanvas* canvas, int swapInterval)
    : canvas(canvas),
      glContext(std::make_unique<wxGLContext>(canvas)),
      renderThread(MakeRenderThread(surface, *canvas, swapInterval)) {}

wxWidgetGraphicsContext::~wxWidgetGraphicsContext() {
    renderThread.reset();
}

void wxWidgetGraphicsContext::StartDrawing() {
    if (started) {
        return;
    }
    started = true;
    // Without handles the render thread finds no context and passes frames through undrawn.
    surface.TakeHandles(*canvas, *glContext);
    // Comes after TakeHandles, which must have released the context before another thread can make
    // it current.
    renderThread->StartDrawing();
}

void wxWidgetGraphicsContext::RenderFrame(GraphicsFrame* frame, const Matrix4& projection) {
    renderThread->RenderFrame(frame, projection);
}

void wxWidgetGraphicsContext::ResizeViewport(int width, int height) {
    const ViewportSize size = ViewportSize::OfClientArea(width, height);
    renderThread->ResizeViewport(size.width, size.height);
}

bool wxWidgetGraphicsContext::CanvasSurface::TakeHandles(wxGLCanvas& canvas, wxGLContext& context) {
    if (!context.IsOK() || !context.SetCurrent(canvas)) {
        return false;
    }
    // Read while the context is still current: after the release below these calls would return
    // nothing usable.
    display = glXGetCurrentDisplay();
    drawable = glXGetCurrentDrawable();
    glxContext = glXGetCurrentContext();
    // The GUI thread gives the context up: a context is current on one thread at a time.
    glXMakeContextCurrent(display, None, None, nullptr);
    return glxContext != nullptr;
}

bool wxWidgetGraphicsContext::CanvasSurface::MakeCurrent() {
    // The null test comes first, so after a failed TakeHandles no GLX call is made on a null
    // display.
    return glxContext && glXMakeContextCurrent(display, drawable, drawable, glxContext);
}

void wxWidgetGraphicsContext::CanvasSurface::ReleaseCurrent() {
    glXMakeContextCurrent(display, None, None, nullptr);
}

void wxWidgetGraphicsContext::CanvasSurface::Present() {
    glXSwapBuffers(display, drawable);
}

// The EXT call sets the interval on the drawable, the MESA call on the current context, so the
// context must be current on the calling thread. The MESA call returns 0 on success.
bool wxWidgetGraphicsContext::CanvasSurface::SetSwapInterval(int interval) {
    const int screen = DefaultScreen(display);
    if (epoxy_has_glx_extension(display, screen, "GLX_EXT_swap_control")) {
        glXSwapIntervalEXT(display, drawable, interval);
        return true;
    }
    if (epoxy_has_glx_extension(display, screen, "GLX_MESA_swap_control")) {
        return glXSwapIntervalMESA(static_cast<unsigned>(interval)) == 0;
    }
    return false;
}
