#pragma once

#include "foundation/Mutex.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

// Where a long render is: "frame 1234 of 7200, 5.2 frames/s, 19 min left", and while the
// flight is fast-forwarded to the first frame of a range, "fast-forwarding, frame 300 of 4800,
// ...". On a terminal the line is rewritten in place a few times a second; elsewhere (a log
// file, a scheduler's output) it is a plain line at most every PlainInterval seconds, so that
// logs stay short. Safe from any thread: the frame thread says what it flies past, the render
// thread what it has written.
class RenderProgress {
public:
    static constexpr double PlainInterval = 10.0;
    static constexpr double InPlaceInterval = 0.25;

    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    // Frames `firstFrame` to `lastFrame` are drawn; those before are flown past.
    RenderProgress(std::ostream& out, bool inPlace, Clock clock, std::uint64_t firstFrame,
                   std::uint64_t lastFrame);
    RenderProgress(const RenderProgress&) = delete;
    RenderProgress& operator=(const RenderProgress&) = delete;

    // The steady clock, and whether standard output is a terminal.
    static Clock SteadyClock();
    static bool OutputIsTerminal();

    // Frame `frame` has been flown past without drawing (it lies before the first frame).
    void FlownPast(std::uint64_t frame);
    // Frame `frame` is done: written, or found written before.
    void Done(std::uint64_t frame);
    // Ends a line shown in place, so that what is written next starts on a line of its own.
    void Finish();

    // "19 min left" and the like, for `seconds` still to go.
    static std::string TimeLeft(double seconds);

private:
    struct Phase {
        double start = 0.0;
        std::uint64_t firstFrame = 0;
        bool begun = false;
    };

    // Called with `lock` held.
    void Advance(Phase& phase, const char* what, std::uint64_t frame, std::uint64_t lastOfPhase);
    void Show(const std::string& text, double now);

    std::ostream& out;
    const bool inPlace;
    Clock clock;
    const std::uint64_t firstFrame;
    const std::uint64_t lastFrame;

    Mutex lock;
    // Everything below is guarded by lock.
    Phase flyingPast;
    Phase drawing;
    double lastShown;
    std::size_t shownLength = 0;
};
