/*
 * Turns frame numbers into a progress line that is shown only so often. FlownPast and Done take
 * the lock and hand Advance a phase of their own, from which it works out the rate and the time
 * left; Show then prints the text. Both phases share the time of the last line and its length.
 */
#include "explorer/RenderProgress.h"

#include <unistd.h>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ostream>

namespace {

constexpr double secondsPerMinute = 60.0;
constexpr double secondsPerHour = 3600.0;
// Below these, time left is given in the next smaller unit.
constexpr double secondsShownUpTo = 90.0;
constexpr double minutesShownUpTo = 2.0 * secondsPerHour;

std::string Fixed(double value, int decimals) {
    char text[32];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, written.ptr);
}

}  // namespace

// The parameter `clock` has been moved from by the time `lastShown` is set, so the member is
// called instead; it must stay declared before `lastShown`.
RenderProgress::RenderProgress(std::ostream& out, bool inPlace, Clock clock,
                               std::uint64_t firstFrame, std::uint64_t lastFrame)
    : out(out),
      inPlace(inPlace),
      clock(std::move(clock)),
      firstFrame(firstFrame),
      lastFrame(lastFrame),
      lastShown(this->clock()) {}

RenderProgress::Clock RenderProgress::SteadyClock() {
    return [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

bool RenderProgress::OutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

std::string RenderProgress::TimeLeft(double seconds) {
    if (!(seconds < secondsShownUpTo)) {
        if (seconds < minutesShownUpTo) {
            return Fixed(std::round(seconds / secondsPerMinute), 0) + " min left";
        }
        // Rounding to whole minutes before splitting off the hours avoids "2 h 60 min": 10799
        // seconds become 180 minutes, then 3 h 0 min.
        const double minutes = std::round(seconds / secondsPerMinute);
        const double hours = std::floor(minutes / 60.0);
        return Fixed(hours, 0) + " h " + Fixed(minutes - hours * 60.0, 0) + " min left";
    }
    return Fixed(std::ceil(std::max(seconds, 0.0)), 0) + " s left";
}

void RenderProgress::FlownPast(std::uint64_t frame) {
    ScopedLock hold(lock);
    // The subtraction is unsigned, so `firstFrame` must be at least 1.
    Advance(flyingPast, "fast-forwarding, frame ", frame, firstFrame - 1);
}

void RenderProgress::Done(std::uint64_t frame) {
    ScopedLock hold(lock);
    Advance(drawing, "frame ", frame, lastFrame);
}

void RenderProgress::Advance(Phase& phase, const char* what, std::uint64_t frame,
                             std::uint64_t lastOfPhase) {
    const double now = clock();
    // A phase's first report only starts its clock and prints nothing, even when it is also the
    // phase's last.
    if (!phase.begun) {
        // The rate of a phase counts from the frame before its first, which was when it began.
        phase = Phase{now, frame, true};
        return;
    }
    const double interval = inPlace ? InPlaceInterval : PlainInterval;
    // In place, the line ends on the phase's last frame however soon it comes.
    if (now - lastShown < interval && !(inPlace && frame == lastOfPhase)) {
        return;
    }
    const double elapsed = now - phase.start;
    // Begun at frame 1 and now at frame 61 after 10 seconds, the rate is 60 / 10 = 6.0 frames/s;
    // of 7200 frames 7139 are left, about 1190 seconds, shown as 20 min left.
    const double rate =
        elapsed > 0.0 ? static_cast<double>(frame - phase.firstFrame) / elapsed : 0.0;
    std::string text = what + std::to_string(frame) + " of " + std::to_string(lastOfPhase) + ", " +
                       Fixed(rate, 1) + " frames/s";
    if (rate > 0.0) {
        text += ", " + TimeLeft(static_cast<double>(lastOfPhase - frame) / rate);
    }
    Show(text, now);
}

void RenderProgress::Show(const std::string& text, double now) {
    lastShown = now;
    if (!inPlace) {
        out << text << std::endl;
        return;
    }
    // Spaces cover what is left of a longer line before.
    const std::size_t cover = shownLength > text.size() ? shownLength - text.size() : 0;
    // No newline ends this line, so it needs the explicit flush to appear at once. After 40
    // characters, a text of 37 gets 3 spaces.
    out << '\r' << text << std::string(cover, ' ') << std::flush;
    shownLength = text.size();
}

void RenderProgress::Finish() {
    ScopedLock hold(lock);
    if (inPlace && shownLength > 0) {
        out << std::endl;
        // With the length back at 0, a second call adds no empty line.
        shownLength = 0;
    }
}
