#include "editor/wx/wxWidgetGraphicsContext.h"

#include "editor/core/ViewportSize.h"
#include "foundation/Mutex.h"

// Before the toolkit's canvas header, which includes the system's OpenGL header.
#include <epoxy/glx.h>

#include <wx/glcanvas.h>

#include <map>

namespace {

std::unique_ptr<RenderThread> MakeRenderThread(RenderSurface& surface, wxGLCanvas& canvas,
                                               int swapInterval) {
    const wxSize client = canvas.GetClientSize();
    const ViewportSize size = ViewportSize::OfClientArea(client.GetWidth(), client.GetHeight());
    // Start::Later because the surface has no GLX handles until StartDrawing takes them.
    return std::make_unique<RenderThread>(surface, size.width, size.height,
                                          RenderThread::Start::Later, swapInterval);
}

// The display connection of every render thread in the process, to the toolkit's X server but
// apart from the toolkit's own connection. One for all of them: each connection costs the
// OpenGL driver a screen of its own (with a software driver, a pool of threads), and Xlib,
// made thread-safe before the toolkit starts, lets the render threads share it. Opened on first
// use and kept until the process ends, as the toolkit keeps its own.
Display* RenderConnection(const std::string& name) {
    static Mutex lock;
    static std::map<std::string, Display*> connections;
    ScopedLock hold(lock);
    Display*& connection = connections[name];
    if (!connection) {
        connection = XOpenDisplay(name.c_str());
    }
    return connection;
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
    Display* toolkitDisplay = glXGetCurrentDisplay();
    GLXContext toolkitContext = glXGetCurrentContext();
    drawable = glXGetCurrentDrawable();
    if (toolkitDisplay) {
        displayName = DisplayString(toolkitDisplay);
        glXQueryContext(toolkitDisplay, toolkitContext, GLX_SCREEN, &screen);
        glXQueryContext(toolkitDisplay, toolkitContext, GLX_FBCONFIG_ID, &configId);
        // The GUI thread gives the context up: only the toolkit's own drawing may use it.
        glXMakeContextCurrent(toolkitDisplay, None, None, nullptr);
    }
    return toolkitContext != nullptr && drawable != 0 && configId != 0;
}

// On the render threads' connection: the window is the server's, so any connection may draw
// on it, and the frame-buffer configuration is found again by its number.
bool wxWidgetGraphicsContext::CanvasSurface::MakeCurrent() {
    if (drawable == 0 || configId == 0) {
        return false;
    }
    display = RenderConnection(displayName);
    if (!display) {
        return false;
    }
    const int wanted[] = {GLX_FBCONFIG_ID, configId, None};
    int count = 0;
    if (GLXFBConfig* configs = glXChooseFBConfig(display, screen, wanted, &count)) {
        if (count > 0) {
            glxContext = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        }
        XFree(configs);
    }
    if (glxContext && glXMakeContextCurrent(display, drawable, drawable, glxContext)) {
        return true;
    }
    DestroyContext();
    return false;
}

void wxWidgetGraphicsContext::CanvasSurface::ReleaseCurrent() {
    glXMakeContextCurrent(display, None, None, nullptr);
    DestroyContext();
}

void wxWidgetGraphicsContext::CanvasSurface::DestroyContext() {
    if (glxContext) {
        glXDestroyContext(display, glxContext);
        glxContext = nullptr;
    }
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
