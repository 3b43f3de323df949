#pragma once

#include "math/Matrix.h"

class GraphicsFrame;

// Where a thread that may not call OpenGL sends its drawing: every operation only queues work
// for the context's render thread. The order of the operations is part of the interface.
class GraphicsContext {
public:
    virtual ~GraphicsContext() = default;

    // Queues the drawing of a finished frame. The frame's render lock is taken here and given
    // back by the render thread once the frame has been drawn and presented, so the caller may
    // go on filling other frames but must not change this one until then.
    virtual void RenderFrame(GraphicsFrame* frame, const Matrix4& projection) = 0;
    virtual void EmptyHook() = 0;
    // The drawable size in pixels; a resize shows here at once, before the render thread has
    // applied it.
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Records the new size and queues the viewport change behind the frames already queued.
    virtual void ResizeViewport(int width, int height) = 0;
    // While on, frames handed over, queued or being drawn are given back as soon as the
    // render thread can stop, drawn in part or not at all and never shown: for a caller that
    // is ending and would otherwise wait for frames of a huge world nobody will see. A context
    // that cannot stop a frame part-way draws it whole, as without the call.
    virtual void DropFrames(bool /*on*/) {}
};
