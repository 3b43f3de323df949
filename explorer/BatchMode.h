#pragma once

#include "explorer/ExplorerOptions.h"
#include "explorer/FrameTap.h"
#include "explorer/ProgramEnd.h"

#include <cstdint>
#include <string>

// The frame a batch run (--frames, --replay) ends on, and what it leaves behind.
struct BatchEnd {
    std::uint64_t lastFrame;
};

// Batch mode: once frame `batch.lastFrame` has been drawn, and every file asked for with
// --export or --screenshot has been written, `end` is asked to quit; a file that cannot be
// written marks it failed. A run that keeps its frames (--frames-out, --video) is ended by
// its FrameJob instead.
void EndAfterFrames(FrameTap& tap, const BatchEnd& batch, const ExplorerOptions& options,
                    ProgramEnd& end);

// "Screenshot of frame N saved to 'path'" on standard output, or the error on standard error.
// The frame's number lets a picture be found again among the frames of a replayed flight.
void ReportPicture(const std::string& path, std::uint64_t frame, const std::string& error);
