/*
 * Keeps a flight's frames as numbered PNG pictures in a folder, and runs a flight without a
 * window. The folder output asks the tap to capture each frame under a name made from its flight
 * number, so a later run finds the same frame under the same name. Each picture stands alone,
 * which leaves nothing to complete at the end and nothing to report when a run stops early.
 */
#include "explorer/FramesOutMode.h"

#include "explorer/ExplorerRun.h"
#include "foundation/Exceptions.h"
#include "platform/KeyboardInput.h"
#include "platform/MouseInput.h"
#include "platform/egl/EGLRenderSurface.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace {

std::string FramePath(const std::string& folder, std::uint64_t frame) {
    constexpr std::size_t digits = 6;
    char number[24];
    const auto written = std::to_chars(number, number + sizeof number, frame);
    std::string name(number, written.ptr);
    // Pads to six digits, so that names sort in frame order: 42 gives "frame-000042.png". The
    // `min` keeps the subtraction from wrapping below zero for longer numbers, so 1234567 stays
    // whole.
    name.insert(0, digits - std::min(digits, name.size()), '0');
    return (std::filesystem::path(folder) / ("frame-" + name + ".png")).string();
}

class FolderOfFrames final : public FrameOutput {
public:
    FolderOfFrames(const std::string& folder, const FramePlan& plan, bool skipExisting)
        : folder(folder), plan(plan), skipExisting(skipExisting) {}

    bool Has(std::uint64_t frame) override {
        std::error_code error;
        // Unless existing pictures are to be skipped, every frame counts as missing and is
        // captured again. A check that fails also counts as missing.
        return skipExisting && std::filesystem::is_regular_file(FramePath(folder, frame), error);
    }

    void Keep(FrameTap& tap, std::uint64_t frame, std::uint64_t drawn, Kept kept) override {
        // `drawn` tells the tap which picture to take, while `frame` names the file, so the names
        // follow the flight even when frames were left out.
        tap.Capture(drawn, FramePath(folder, frame), std::move(kept));
    }

    std::string Finish() override { return ""; }

    // For frames 5 to 8 with none found, the line begins "Saved frames 5 to 8". With two found it
    // begins "Saved 2 frames" and closes with "2 more of frames 5 to 8 were there already".
    std::string Summary(std::uint64_t kept, std::uint64_t found) const override {
        std::string line = "Saved ";
        if (found == 0 && plan.firstFrame == 1) {
            line += std::to_string(kept) + " frames";
        } else if (found == 0) {
            line += "frames " + Span();
        } else {
            line += std::to_string(kept) + " frames";
        }
        line += " in '" + folder + "'" + plan.pace;
        if (found > 0) {
            line +=
                "; " + std::to_string(found) + " more of frames " + Span() + " were there already";
        }
        return line;
    }

    std::string Unfinished() const override { return ""; }

private:
    std::string Span() const {
        return std::to_string(plan.firstFrame) + " to " + std::to_string(plan.lastFrame);
    }

    std::string folder;
    FramePlan plan;
    bool skipExisting;
};

}  // namespace

std::unique_ptr<FrameOutput> FrameFolder(const std::string& folder, const FramePlan& plan,
                                         bool skipExisting) {
    std::error_code error;
    // A folder that exists already is no error here.
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw GeneralException("Cannot make the folder '" + folder +
                               "' for the frames: " + error.message());
    }
    return std::make_unique<FolderOfFrames>(folder, plan, skipExisting);
}

// Fly returns only once the run's end has been asked for, so these locals last for the whole
// flight. They are destroyed in reverse order, the render thread before the surface it was given.
void RunOffscreen(ExplorerRun& run, const std::pair<int, int>& size) {
    const auto [width, height] = size;
    EGLRenderSurface surface(width, height);
    RenderThread graphics(surface, width, height, RenderThread::Start::Now, 0);
    KeyboardInput keyboard;
    MouseInput mouse;
    FrameTapOf<RenderThread> tap(graphics);
    run.Fly(&graphics, &keyboard, &mouse, tap);
}
