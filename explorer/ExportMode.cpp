/*
 * Exports drawn frames to model files while the flight goes on. An export asked for by key first
 * settles its file name, then waits its turn through `whenModelsIn`, and only then picks the frame
 * to write. Both ways in end in the same visit through the tap, and the outcome travels back
 * through `done`.
 */
#include "explorer/ExportMode.h"

#include <exception>
#include <filesystem>
#include <iostream>

namespace {

std::string ExportPath(const std::filesystem::path& folder, int number) {
    return (folder / ("vantorel-export-" + std::to_string(number) + ".glb")).string();
}

}  // namespace

void ExportFrameTo(FrameTap& tap, std::uint64_t frame, const std::string& path,
                   const ExportOptions& options,
                   std::function<void(const std::string& error)> done) {
    tap.VisitFrame(frame, [frame, path, options, done](const GraphicsFrame& drawn,
                                                       const Matrix4& projection) {
        // An error must not end the render thread: it is said, and the run goes on.
        std::string failure;
        try {
            ExportFrame(drawn, projection, path, options);
            std::cout << "Export of frame " << frame << " saved to '" << path << "'" << std::endl;
        } catch (const std::exception& error) {
            failure = error.what();
            std::cerr << "Error: " << failure << std::endl;
        }
        if (done) {
            done(failure);
        }
    });
}

bool ExportNextFrame(FrameTap& tap, const WhenModelsIn& whenModelsIn,
                     const std::filesystem::path& folder, int& lastNumber, bool instancing,
                     std::function<void(const std::string& path, const std::string& error)> done) {
    // Counts up before the first test, so the number given out last is passed over even if its
    // file is not there. With `lastNumber` 2 and a file numbered 3 in the folder, the result is 4.
    do {
        ++lastNumber;
    } while (std::filesystem::exists(ExportPath(folder, lastNumber)));
    const std::string path = ExportPath(folder, lastNumber);
    // This may run after the function has returned, so the path and `done` are held by value. The
    // tap is held by reference and must still exist by then.
    return whenModelsIn([&tap, path, instancing, done = std::move(done)](bool waited) {
        ExportFrameTo(tap, FrameWithModelsIn(tap, waited), path,
                      ExportOptions{.instancing = instancing},
                      [path, done](const std::string& error) { done(path, error); });
    });
}
