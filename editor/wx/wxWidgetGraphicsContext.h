#pragma once

#include "rendering/GraphicsContext.h"
#include "rendering/RenderSurface.h"
#include "rendering/RenderThread.h"

#include <memory>
#include <string>

class wxGLAttributes;
class wxGLCanvas;
class wxGLContext;
typedef struct _XDisplay Display;
typedef struct __GLXcontextRec* GLXContext;

// The graphics context of one OpenGL canvas: an OpenGL context made for the canvas and a
// render thread that owns it. The context can be handed to the render thread only once the
// canvas is on screen, so the owner calls StartDrawing then; frames handed over before are
// dropped. Made, started and destroyed on the GUI thread; the canvas must outlive it.
class wxWidgetGraphicsContext : public GraphicsContext {
public:
    // Edit views draw when something changes and must not wait for the display (interval 0);
    // the preview draws continuously, paced by the display as the explorer is (interval 1).
    static constexpr int unpaced = 0;
    static constexpr int paced = 1;

    // What every canvas drawn through this context asks for: RGBA, double buffering and a
    // 24-bit depth buffer, as the frame renderer needs.
    static wxGLAttributes CanvasAttributes();

    wxWidgetGraphicsContext(wxGLCanvas* canvas, int swapInterval);
    // Draws what is queued; the render thread gives the context up and ends before the
    // context is deleted.
    ~wxWidgetGraphicsContext() override;
    wxWidgetGraphicsContext(const wxWidgetGraphicsContext&) = delete;
    wxWidgetGraphicsContext& operator=(const wxWidgetGraphicsContext&) = delete;

    // Hands the context to the render thread: call once the canvas is shown on screen. Later
    // calls do nothing.
    void StartDrawing();
    bool IsDrawing() const { return started; }

    void RenderFrame(GraphicsFrame* frame, const Matrix4& projection) override;
    void EmptyHook() override {}
    int GetWidth() const override { return renderThread->GetWidth(); }
    int GetHeight() const override { return renderThread->GetHeight(); }
    // A size of zero becomes one pixel, which keeps the aspect ratio finite.
    void ResizeViewport(int width, int height) override;
    void DropFrames(bool on) override { renderThread->DropFrames(on); }

    RenderThread& Thread() { return *renderThread; }

private:
    // The canvas as the render thread reaches it: an OpenGL context of the thread's own on
    // the canvas's X window, through the render threads' display connection. The toolkit's
    // connection stays with the GUI thread: a reply the toolkit waits for must never be read,
    // nor the toolkit's handlers run, on a render thread.
    class CanvasSurface : public RenderSurface {
    public:
        // On the GUI thread: notes the canvas's window, display and frame-buffer configuration
        // through the toolkit's context; false when that context cannot be made current.
        bool TakeHandles(wxGLCanvas& canvas, wxGLContext& context);

        bool MakeCurrent() override;
        void ReleaseCurrent() override;
        void Present() override;
        bool SetSwapInterval(int interval) override;

    private:
        void DestroyContext();

        std::string displayName;
        int screen = 0;
        int configId = 0;
        unsigned long drawable = 0;
        // Render thread only, from MakeCurrent to ReleaseCurrent; the connection is shared.
        Display* display = nullptr;
        GLXContext glxContext = nullptr;
    };

    wxGLCanvas* canvas;
    std::unique_ptr<wxGLContext> glContext;
    CanvasSurface surface;
    bool started = false;
    // Declared last: ends first, while the surface and the context still exist.
    std::unique_ptr<RenderThread> renderThread;
};
