#pragma once

#include "exploration/FlightReplay.h"
#include "explorer/ExplorerOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// A recorded flight flown again: its steps, the seed it was flown with, the frame the replay
// ends on and the pace at which its frames play as a video.
struct ReplayPlan {
    FlightReplay steps;
    unsigned seed;
    std::uint64_t lastFrame;
    // ", flown at 59.8 frames a second", or empty for a flight without time.
    std::string pace;
    // The first frame drawn: frames before it are flown without drawing.
    std::uint64_t firstFrame = 1;
    // The whole flight's frames a second, whatever part of it is drawn, so that the videos of
    // its ranges all play at one rate; 0 for a flight without time.
    double framesPerSecond = 0.0;
};

// Throws GeneralException when --range starts after the last of `frames` frames; an end beyond
// it is allowed, and the last frame ends the run then.
void CheckRange(const std::pair<std::uint64_t, std::uint64_t>& range, std::uint64_t frames);

// Reads the flight of --replay and checks it against the world of digest `worldDigest` and
// against --size and --range (whose end may lie beyond the flight's: the flight's last frame
// ends it then). None without --replay. Throws GeneralException naming what is wrong.
std::optional<ReplayPlan> PlanReplay(const ExplorerOptions& options, std::uint64_t worldDigest);
