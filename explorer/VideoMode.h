#pragma once

#include "explorer/FrameOutput.h"

#include <memory>
#include <string>

// Frames kept in the video file `path`, `width` by `height` pixels, encoded as they are drawn
// at the plan's frame rate (60 frames a second for a flight without time). Throws
// GeneralException when the video cannot be made.
std::unique_ptr<FrameOutput> VideoOutput(const std::string& path, int width, int height,
                                         const FramePlan& plan);
