#pragma once

#include "exploration/FrameStep.h"

#include <cstddef>
#include <utility>
#include <vector>

// Flies recorded steps again: each frame gets the next recorded step in place of the live one,
// whatever time has passed or input has come; after the last one there are no more frames.
class FlightReplay : public FrameSteps {
public:
    explicit FlightReplay(std::vector<FrameStep> steps) : steps(std::move(steps)) {}

    bool Next(FrameStep& step) override;

private:
    std::vector<FrameStep> steps;
    std::size_t next = 0;
};
