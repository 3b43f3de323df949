#pragma once

#include "explorer/FrameOutput.h"

#include <memory>
#include <string>
#include <utility>

class ExplorerRun;

// Frames kept as frame-000001.png and so on in `folder` (made if missing), each written whole
// under a temporary name and then given its own, so that a run killed while it writes never
// leaves part of a picture. With `skipExisting`, a frame whose picture is there is found kept.
// Throws GeneralException when the folder cannot be made.
std::unique_ptr<FrameOutput> FrameFolder(const std::string& folder, const FramePlan& plan,
                                         bool skipExisting);

// Flies `run` without a window: drawn off-screen at `size`, with no one pressing keys.
void RunOffscreen(ExplorerRun& run, const std::pair<int, int>& size);
