#pragma once

#include "exploration/FlightRecorder.h"

#include <fstream>
#include <string>

// The flight of --record, written to its file as it is flown.
class FlightRecording {
public:
    // Opens (and empties) the file at `path` and writes the flight's header: the seed, the
    // name and digest of the world at `worldPath`. Throws GeneralException when it cannot.
    FlightRecording(const std::string& path, unsigned seed, const std::string& worldPath);
    FlightRecording(const FlightRecording&) = delete;
    FlightRecording& operator=(const FlightRecording&) = delete;

    FrameSteps& Steps() { return recorder; }

private:
    std::ofstream file;
    FlightRecorder recorder;
};
