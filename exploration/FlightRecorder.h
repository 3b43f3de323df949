#pragma once

#include "exploration/FrameStep.h"

#include <cstdint>
#include <iosfwd>
#include <string>

// Records a flight as it is flown: the header at construction, then each frame's live step as
// one whole line, flushed before the frame is built, so that a flight ended at any moment
// (Escape, the close box, an interrupt) leaves a file that replays every frame it began.
class FlightRecorder : public FrameSteps {
public:
    // `out` must outlive the recorder. Throws GeneralException naming `outName` when the
    // header cannot be written.
    FlightRecorder(std::ostream& out, std::string outName, unsigned seed,
                   const std::string& worldName, std::uint64_t worldDigest);

    // Writes the step and keeps it. Throws GeneralException when the line cannot be written,
    // which ends the frame loop with its "Error: " line rather than fly on unrecorded.
    bool Next(FrameStep& step) override;

private:
    void Write(const std::string& text);

    std::ostream& out;
    std::string outName;
};
