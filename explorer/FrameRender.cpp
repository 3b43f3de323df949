/*
 * Passes on the frames that are to be kept and counts them until the last is done. The frame
 * thread enters through RenderFrame, while results come back through Kept on the render thread, so
 * the counts they share are guarded by `lock`. The render completes when the last frame has been
 * built and none is pending, whichever thread sees that first. Setting `ended` under the lock lets
 * only one of them finish or fail the render.
 */
#include "explorer/FrameRender.h"

#include "exploration/Vantorel.h"

#include <iostream>

// The tap numbers frames by what it has drawn, not by the flight. With nothing drawn yet and a
// range whose first frame to draw is 5, flight frame 5 is handed over as the tap's frame 1.
FrameRender::FrameRender(GraphicsContext& drawing, FrameTap& tap, FrameOutput& output,
                         std::uint64_t firstFrame, std::uint64_t lastFrame,
                         RenderProgress& progress, ProgramEnd& end, std::uint64_t foundBeyond)
    : drawing(drawing),
      tap(tap),
      output(output),
      firstFrame(firstFrame),
      lastFrame(lastFrame),
      progress(progress),
      end(end),
      handedOver(tap.FramesDrawn()),
      found(foundBeyond) {}

bool FrameRender::Ended() {
    ScopedLock hold(lock);
    return ended;
}

bool FrameRender::Draws(std::uint64_t frame) {
    return frame >= firstFrame && frame <= lastFrame && !output.Has(frame);
}

void FrameRender::RenderFrame(GraphicsFrame* frame, const Matrix4& projection) {
    const std::uint64_t number = ++built;
    // The frame that came in is built already, so the switch is set for the one after it.
    if (Vantorel* explorer = culled.load()) {
        // The culling keeps nothing from frame to frame: what it does to one frame changes no
        // other.
        explorer->SetOcclusionCulling(Draws(number + 1));
    }
    if (number > lastFrame || Ended()) {
        return;
    }
    if (number < firstFrame) {
        progress.FlownPast(number);
        return;
    }
    if (output.Has(number)) {
        {
            ScopedLock hold(lock);
            ++found;
        }
        progress.Done(number);
    } else {
        {
            ScopedLock hold(lock);
            // Counted before the frame is handed over, as Kept may take it off again from the
            // other thread at any moment after that.
            ++pending;
        }
        // Asked for before the frame is handed over, so that it is served on this very frame.
        output.Keep(tap, number, ++handedOver,
                    [this, number](const std::string& error) { Kept(number, error); });
        drawing.RenderFrame(frame, projection);
    }
    if (number == lastFrame) {
        LastBuilt();
    }
}

void FrameRender::Kept(std::uint64_t frame, const std::string& error) {
    if (!error.empty()) {
        Fail(error);
        return;
    }
    progress.Done(frame);
    {
        ScopedLock hold(lock);
        --pending;
        ++kept;
        // If the last picture is kept before LastBuilt has run, `lastBuilt` is still false here
        // and LastBuilt completes the render. If pictures are still pending when LastBuilt runs,
        // the last call of Kept does it.
        if (ended || !lastBuilt || pending > 0) {
            return;
        }
        ended = true;
    }
    Complete();
}

void FrameRender::LastBuilt() {
    {
        ScopedLock hold(lock);
        lastBuilt = true;
        if (ended || pending > 0) {
            return;
        }
        ended = true;
    }
    Complete();
}

void FrameRender::Complete() {
    const std::string error = output.Finish();
    progress.Finish();
    if (error.empty()) {
        // Nothing changes the counts once the render has ended.
        std::uint64_t keptFrames = 0;
        std::uint64_t foundFrames = 0;
        {
            ScopedLock hold(lock);
            keptFrames = kept;
            foundFrames = found;
        }
        std::cout << output.Summary(keptFrames, foundFrames) << std::endl;
    } else {
        std::cerr << "Error: " << error << std::endl;
        end.MarkFailed();
    }
    end.Quit();
}

void FrameRender::Fail(const std::string& error) {
    {
        ScopedLock hold(lock);
        // Several frames may fail one after another, but only the first error is said, and none
        // after the render has ended.
        if (ended) {
            return;
        }
        ended = true;
    }
    progress.Finish();
    std::cerr << "Error: " << error << std::endl;
    end.MarkFailed();
    end.Quit();
}
