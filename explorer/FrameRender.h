#pragma once

#include "explorer/FrameOutput.h"
#include "explorer/FrameTap.h"
#include "explorer/ProgramEnd.h"
#include "explorer/RenderProgress.h"
#include "foundation/Mutex.h"
#include "rendering/GraphicsContext.h"

#include <atomic>
#include <cstdint>

class Vantorel;

// Stands between the frame thread and the context that draws, for a render of frames
// `firstFrame` to `lastFrame` of a flight. Every frame of the flight is still built, so that
// the instance tree, the fades and the invented ancestors go on exactly as in a run that draws
// them all, and frame K comes out as frame K of that run; but only the frames of the range
// that the output does not have already are handed over to be drawn and kept. The others cost
// their building alone. Once the last frame is kept the output is finished, its summary said,
// and `end` asked to quit; a frame or an output that cannot be written says why on standard
// error and ends the run at once, marked failed.
class FrameRender final : public GraphicsContext {
public:
    // `drawing`, `tap`, `output`, `progress` and `end` must outlive this object. `foundBeyond`
    // frames after the last are kept already, for the summary.
    FrameRender(GraphicsContext& drawing, FrameTap& tap, FrameOutput& output,
                std::uint64_t firstFrame, std::uint64_t lastFrame, RenderProgress& progress,
                ProgramEnd& end, std::uint64_t foundBeyond = 0);
    FrameRender(const FrameRender&) = delete;
    FrameRender& operator=(const FrameRender&) = delete;

    // The frame thread's, one call per frame of the flight.
    void RenderFrame(GraphicsFrame* frame, const Matrix4& projection) override;
    void EmptyHook() override { drawing.EmptyHook(); }
    int GetWidth() const override { return drawing.GetWidth(); }
    int GetHeight() const override { return drawing.GetHeight(); }
    void ResizeViewport(int width, int height) override { drawing.ResizeViewport(width, height); }

    // Whether the render has ended, finished or failed.
    bool Ended();

    // Lets the render leave the occlusion culling of `explorer`, which flies through it, off
    // for the frames it does not draw, where it would only cost time, and on for the others.
    // Safe while the explorer's frame thread runs.
    void CullFor(Vantorel& explorer) { culled = &explorer; }

private:
    void Kept(std::uint64_t frame, const std::string& error);
    void LastBuilt();
    // Called once, with no lock held.
    void Complete();
    void Fail(const std::string& error);
    bool Draws(std::uint64_t frame);

    GraphicsContext& drawing;
    FrameTap& tap;
    FrameOutput& output;
    const std::uint64_t firstFrame;
    const std::uint64_t lastFrame;
    RenderProgress& progress;
    ProgramEnd& end;

    std::atomic<Vantorel*> culled{nullptr};

    // The frame thread's.
    std::uint64_t built = 0;
    std::uint64_t handedOver;

    Mutex lock;
    // Guarded by lock: frames handed over and not kept yet, frames kept and found kept
    // already, whether the last frame has been built, and whether the render has ended.
    std::uint64_t pending = 0;
    std::uint64_t kept = 0;
    std::uint64_t found = 0;
    bool lastBuilt = false;
    bool ended = false;
};
