/*
 * Hands out the recorded steps in order until none is left.
 */
#include "exploration/FlightReplay.h"

bool FlightReplay::Next(FrameStep& step) {
    if (next == steps.size()) {
        return false;
    }
    step = steps[next++];
    return true;
}
