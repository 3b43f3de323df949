#pragma once

#include "exploration/FlightReplay.h"
#include "explorer/ExplorerOptions.h"

#include <cstdint>
#include <optional>
#include <string>

// A recorded flight flown again: its steps, the seed it was flown with, the frame the replay
// ends on and the pace at which its frames play as a video.
struct ReplayPlan {
    FlightReplay steps;
    unsigned seed;
    std::uint64_t lastFrame;
    // ", flown at 59.8 frames a second", or empty for a flight without time.
    std::string pace;
};

// Reads the flight of --replay and checks it against the world (before the world is loaded)
// and against --size. None without --replay. Throws GeneralException naming what is wrong.
std::optional<ReplayPlan> PlanReplay(const ExplorerOptions& options);
