#include "explorer/FramesOutMode.h"

#include "explorer/ExplorerRun.h"
#include "foundation/Exceptions.h"
#include "platform/KeyboardInput.h"
#include "platform/MouseInput.h"
#include "platform/egl/EGLRenderSurface.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

std::string FramePath(const std::string& folder, std::uint64_t frame) {
    constexpr std::size_t digits = 6;
    char number[24];
    const auto written = std::to_chars(number, number + sizeof number, frame);
    std::string name(number, written.ptr);
    name.insert(0, digits - std::min(digits, name.size()), '0');
    return (std::filesystem::path(folder) / ("frame-" + name + ".png")).string();
}

// Each capture asks for the next once it is done, so that one request waits at a time. The
// frame thread stays at most one frame ahead of the drawing, so no frame is skipped however
// slowly they are written.
void SaveFrom(FrameTap& tap, std::uint64_t frame, const BatchEnd& batch, const std::string& folder,
              ProgramEnd& end) {
    const std::string path = FramePath(folder, frame);
    tap.Capture(frame, path, [=, &tap, &end](const std::string& error) {
        if (!error.empty()) {
            ReportPicture(path, frame, error);
            end.MarkFailed();
            end.Quit();
        } else if (frame < batch.lastFrame) {
            SaveFrom(tap, frame + 1, batch, folder, end);
        } else {
            std::cout << "Saved " << batch.lastFrame << " frames in '" << folder << "'"
                      << batch.pace << std::endl;
            end.Quit();
        }
    });
}

}  // namespace

void SaveFrames(FrameTap& tap, const BatchEnd& batch, const std::string& folder, ProgramEnd& end) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw GeneralException("Cannot make the folder '" + folder +
                               "' for the frames: " + error.message());
    }
    SaveFrom(tap, 1, batch, folder, end);
}

void RunOffscreen(ExplorerRun& run, const std::pair<int, int>& size) {
    const auto [width, height] = size;
    EGLRenderSurface surface(width, height);
    RenderThread graphics(surface, width, height, RenderThread::Start::Now, 0);
    KeyboardInput keyboard;
    MouseInput mouse;
    FrameTapOf<RenderThread> tap(graphics);
    run.Fly(&graphics, &keyboard, &mouse, tap);
}
