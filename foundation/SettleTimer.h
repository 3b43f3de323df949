#pragma once

#include <chrono>
#include <optional>

// Tells when a burst of events has settled: it is due once a quiet time has passed since the
// last event noted. Files are written in several steps, and reading one between them would
// find it half-written.
class SettleTimer {
public:
    using Clock = std::chrono::steady_clock;

    explicit SettleTimer(Clock::duration quiet) : quiet(quiet) {}

    void Note(Clock::time_point now) {
        last = now;
        noted = true;
    }
    // Forgets the events noted so far, once they have been dealt with.
    void Clear() { noted = false; }

    // The time still to wait, zero once due; nothing while no event is noted.
    std::optional<Clock::duration> Remaining(Clock::time_point now) const {
        if (!noted) {
            return std::nullopt;
        }
        const Clock::duration waited = now - last;
        return waited >= quiet ? Clock::duration::zero() : quiet - waited;
    }
    bool Due(Clock::time_point now) const {
        const std::optional<Clock::duration> remaining = Remaining(now);
        return remaining && *remaining == Clock::duration::zero();
    }

private:
    Clock::duration quiet;
    bool noted = false;
    Clock::time_point last;
};
