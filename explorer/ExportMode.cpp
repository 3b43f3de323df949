#include "explorer/ExportMode.h"

#include <exception>
#include <filesystem>
#include <iostream>

namespace {

std::string ExportPath(int number) {
    return "vantorel-export-" + std::to_string(number) + ".glb";
}

}  // namespace

void ExportFrameTo(FrameTap& tap, std::uint64_t frame, const std::string& path,
                   const ExportOptions& options, std::function<void(bool written)> done) {
    tap.VisitFrame(frame, [frame, path, options, done](const GraphicsFrame& drawn,
                                                       const Matrix4& projection) {
        // An error must not end the render thread: it is said, and the run goes on.
        bool written = false;
        try {
            ExportFrame(drawn, projection, path, options);
            written = true;
            std::cout << "Export of frame " << frame << " saved to '" << path << "'" << std::endl;
        } catch (const std::exception& error) {
            std::cerr << "Error: " << error.what() << std::endl;
        }
        if (done) {
            done(written);
        }
    });
}

void ExportNextFrame(FrameTap& tap, int& lastNumber, bool instancing) {
    do {
        ++lastNumber;
    } while (std::filesystem::exists(ExportPath(lastNumber)));
    ExportFrameTo(tap, tap.FramesDrawn() + 1, ExportPath(lastNumber),
                  ExportOptions{.instancing = instancing}, nullptr);
}
