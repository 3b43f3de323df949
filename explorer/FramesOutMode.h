#pragma once

#include "explorer/BatchMode.h"
#include "explorer/FrameTap.h"
#include "explorer/ProgramEnd.h"

#include <string>
#include <utility>

class ExplorerRun;

// Saves frames 1 to `batch.lastFrame` in `folder` (made if missing) as frame-000001.png and so
// on, then says how many and asks `end` to quit; a picture that cannot be written ends the run
// at once, marked failed.
void SaveFrames(FrameTap& tap, const BatchEnd& batch, const std::string& folder, ProgramEnd& end);

// Flies `run` without a window: drawn off-screen at `size`, with no one pressing keys.
void RunOffscreen(ExplorerRun& run, const std::pair<int, int>& size);
