#pragma once

#include "explorer/FrameTap.h"

#include <cstdint>
#include <functional>
#include <string>

// The frames a render draws and keeps, counted from 1 in the whole flight, and how fast they
// play.
struct FramePlan {
    std::uint64_t firstFrame = 1;
    std::uint64_t lastFrame = 0;
    // The whole flight's rate, the same for every range of it; 0 for a flight without time.
    double framesPerSecond = 0.0;
    // ", flown at 59.8 frames a second", or empty.
    std::string pace;
};

// Where a render of a flight's frames puts them: a folder of pictures, or a video.
class FrameOutput {
public:
    // Called on the render thread with the message (empty on success) once a frame is kept.
    using Kept = std::function<void(const std::string& error)>;

    virtual ~FrameOutput() = default;
    // On the frame thread, as frame `frame` of the flight has been built (or before the
    // flight, to see what is left to do): whether it is kept already, by an earlier run or
    // another at the same time, and need not be drawn.
    virtual bool Has(std::uint64_t frame) = 0;
    // On the frame thread, just before frame `frame` of the flight is handed over to be drawn
    // as the tap's frame `drawn`: asks the tap for what it keeps of it.
    virtual void Keep(FrameTap& tap, std::uint64_t frame, std::uint64_t drawn, Kept kept) = 0;
    // Once every frame is kept, on whichever thread kept the last: completes the output.
    // Returns the message, empty on success.
    virtual std::string Finish() = 0;
    // The closing line of a render that has finished, having kept `kept` frames itself and
    // found `found` kept already.
    virtual std::string Summary(std::uint64_t kept, std::uint64_t found) const = 0;
    // The message for a run that ended before the render finished, empty where what was kept
    // stays useful as it is (pictures, each whole).
    virtual std::string Unfinished() const = 0;
};
