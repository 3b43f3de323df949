#include "explorer/BatchMode.h"

#include "explorer/ExportMode.h"

#include <iostream>

void ReportPicture(const std::string& path, std::uint64_t frame, const std::string& error) {
    if (error.empty()) {
        std::cout << "Screenshot of frame " << frame << " saved to '" << path << "'" << std::endl;
    } else {
        std::cerr << "Error: " << error << std::endl;
    }
}

void EndAfterFrames(FrameTap& tap, const BatchEnd& batch, const ExplorerOptions& options,
                    ProgramEnd& end) {
    const std::string path = options.screenshotPath;
    const std::uint64_t last = batch.lastFrame;
    // Frames kept in a folder or a video end the run themselves (FrameJob).
    const bool savingFrames = !options.framesFolder.empty() || !options.videoPath.empty();
    // Asked for first, so that it is written before any picture of the same frame ends the run.
    if (!options.exportPath.empty()) {
        const ExportOptions exportOptions{.instancing = options.exportInstancing};
        ExportFrameTo(tap, last, options.exportPath, exportOptions,
                      [&end](const std::string& error) {
                          if (!error.empty()) {
                              end.MarkFailed();
                          }
                      });
    }
    if (!path.empty()) {
        tap.Capture(last, path, [path, last, savingFrames, &end](const std::string& error) {
            ReportPicture(path, last, error);
            if (!error.empty()) {
                end.MarkFailed();
            }
            if (!savingFrames) {
                end.Quit();
            }
        });
    }
    if (!savingFrames && path.empty()) {
        tap.Capture(last, "", [&end](const std::string&) { end.Quit(); });
    }
}
