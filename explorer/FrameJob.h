#pragma once

#include "explorer/ExplorerOptions.h"
#include "explorer/FrameOutput.h"
#include "explorer/FrameRender.h"
#include "explorer/FrameTap.h"
#include "explorer/ProgramEnd.h"
#include "explorer/RenderProgress.h"

#include <memory>

class GraphicsContext;
class Vantorel;

// A render of a flight's frames into a folder of pictures (--frames-out) or a video (--video),
// with its progress shown on standard output.
class FrameJob {
public:
    // Makes the output and works out what is left to do. Returns null when nothing is: every
    // frame is kept already (which is said), or the output cannot be made (which is said on
    // standard error, with `end` marked failed); `end` has then been asked to quit.
    static std::unique_ptr<FrameJob> Start(const ExplorerOptions& options, const FramePlan& plan,
                                           GraphicsContext& drawing, FrameTap& tap,
                                           ProgramEnd& end);

    // Renders the frames of `plan`; `foundBeyond` frames after its last are kept already. The
    // explorer that draws through it goes first.
    FrameJob(std::unique_ptr<FrameOutput> output, const FramePlan& plan, GraphicsContext& drawing,
             FrameTap& tap, ProgramEnd& end, std::uint64_t foundBeyond);
    // Once no more frames come: a run that ended before the render did (the window closed)
    // says so where the output is of no use unfinished, and is marked failed.
    ~FrameJob();
    FrameJob(const FrameJob&) = delete;
    FrameJob& operator=(const FrameJob&) = delete;

    // What the frame thread draws through.
    GraphicsContext& Context() { return render; }
    // See FrameRender::CullFor.
    void CullFor(Vantorel& explorer) { render.CullFor(explorer); }

private:
    ProgramEnd& end;
    std::unique_ptr<FrameOutput> output;
    RenderProgress progress;
    FrameRender render;
};
