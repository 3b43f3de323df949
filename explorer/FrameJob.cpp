/*
 * Sets up a render of frames into a folder or a video and reports one that was cut short. Start
 * makes the output, trims the frames at the end that it already has, and builds the job only if
 * some are left. The job then owns the output and the progress display, and gives both to the
 * FrameRender that does the work.
 */
#include "explorer/FrameJob.h"

#include "explorer/FramesOutMode.h"
#include "explorer/VideoMode.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

std::unique_ptr<FrameOutput> MakeOutput(const ExplorerOptions& options, const FramePlan& plan,
                                        const GraphicsContext& drawing) {
    if (options.videoPath.empty()) {
        return FrameFolder(options.framesFolder, plan, options.skipExisting);
    }
    return VideoOutput(options.videoPath, drawing.GetWidth(), drawing.GetHeight(), plan);
}

}  // namespace

std::unique_ptr<FrameJob> FrameJob::Start(const ExplorerOptions& options, const FramePlan& plan,
                                          GraphicsContext& drawing, FrameTap& tap,
                                          ProgramEnd& end) {
    std::error_code error;
    // With the error code, a check that fails does not throw: it counts as no file there, and the
    // render goes on.
    if (!options.videoPath.empty() && options.skipExisting &&
        std::filesystem::exists(options.videoPath, error)) {
        // A video only takes its name once it is whole.
        std::cout << "'" << options.videoPath << "' is there already; nothing is drawn"
                  << std::endl;
        end.Quit();
        return nullptr;
    }
    try {
        // The output gets the whole plan, not the trimmed one, so its summary names the range that
        // was asked for.
        std::unique_ptr<FrameOutput> output = MakeOutput(options, plan, drawing);
        // The run ends with the last frame not kept yet, and flies no further.
        FramePlan left = plan;
        std::uint64_t found = 0;
        // For frames 1 to 10 with 4, 9 and 10 kept, this stops at 8 with `found` 2. Frame 4 is
        // left for FrameRender to find as the flight passes it.
        while (left.lastFrame >= left.firstFrame && output->Has(left.lastFrame)) {
            --left.lastFrame;
            ++found;
        }
        if (left.lastFrame < left.firstFrame) {
            std::cout << output->Summary(0, found) << std::endl;
            end.Quit();
            return nullptr;
        }
        return std::make_unique<FrameJob>(std::move(output), left, drawing, tap, end, found);
    } catch (const std::exception& failure) {
        std::cerr << "Error: " << failure.what() << std::endl;
        end.MarkFailed();
        end.Quit();
    }
    return nullptr;
}

// The parameter `output` has been moved from by the time `render` is built, hence `this->output`.
// The members are declared in the order they are needed, since `render` refers to the output and
// the progress.
FrameJob::FrameJob(std::unique_ptr<FrameOutput> output, const FramePlan& plan,
                   GraphicsContext& drawing, FrameTap& tap, ProgramEnd& end,
                   std::uint64_t foundBeyond)
    : end(end),
      output(std::move(output)),
      progress(std::cout, RenderProgress::OutputIsTerminal(), RenderProgress::SteadyClock(),
               plan.firstFrame, plan.lastFrame),
      render(drawing, tap, *this->output, plan.firstFrame, plan.lastFrame, progress, end,
             foundBeyond) {}

// A render that ended has already given its result. Otherwise the output decides: an empty
// message, as from a folder of pictures, lets the run end without an error.
FrameJob::~FrameJob() {
    if (render.Ended()) {
        return;
    }
    const std::string unfinished = output->Unfinished();
    if (!unfinished.empty()) {
        progress.Finish();
        std::cerr << "Error: " << unfinished << std::endl;
        end.MarkFailed();
    }
}
