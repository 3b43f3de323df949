#pragma once

// What a platform gives a render thread: an OpenGL context on something that can show it (a
// window, a canvas). Every call but the destructor comes from the render thread.
class RenderSurface {
public:
    virtual ~RenderSurface() = default;

    // Makes the surface's context current on the calling thread, creating it first where the
    // platform needs that. False when there is no context: the thread then hands frames
    // through without drawing.
    virtual bool MakeCurrent() = 0;
    // Makes no context current on the calling thread; called once, before the thread ends,
    // and only after MakeCurrent succeeded.
    virtual void ReleaseCurrent() = 0;
    // Shows the back buffer.
    virtual void Present() = 0;
    // Asks Present to wait for `interval` display refreshes. True when the platform does so,
    // which paces the render thread and, through the frame locks, whoever hands it frames.
    virtual bool SetSwapInterval(int /*interval*/) { return false; }
};
