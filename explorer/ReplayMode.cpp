/*
 * Turns the flight file of --replay into a plan for flying it again, or throws when the options do
 * not fit it. PlanReplay reads the file, checks world, shape and range in that order, and then
 * settles the first and last frame. Frames are numbered from 1, so the number of recorded steps is
 * also the number of the last frame.
 */
#include "explorer/ReplayMode.h"

#include "exploration/FlightFile.h"
#include "foundation/Exceptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Divides the number of frames by their summed time, so uneven steps average out: 120 frames of
// 0.02 seconds last 2.4 seconds and give 50. A flight without time gives 0 instead of a division
// by zero.
double FramesPerSecond(const std::vector<FrameStep>& frames) {
    double seconds = 0.0;
    for (const FrameStep& frame : frames) {
        seconds += frame.dt;
    }
    return seconds > 0.0 ? static_cast<double>(frames.size()) / seconds : 0.0;
}

// The rate at which a video of the frames plays at the flight's own pace.
std::string Pace(const std::vector<FrameStep>& frames, std::uint64_t count) {
    // Counts from the flight's first step up to `count`, including frames that a range flies past
    // undrawn.
    double seconds = 0.0;
    for (std::uint64_t i = 0; i < count && i < frames.size(); ++i) {
        seconds += frames[i].dt;
    }
    if (!(seconds > 0.0)) {
        return "";
    }
    char rate[32];
    const auto written =
        std::to_chars(rate, rate + sizeof rate, static_cast<double>(count) / seconds,
                      std::chars_format::fixed, 1);
    return ", flown at " + std::string(rate, written.ptr) + " frames a second";
}

// Pictures drawn at another shape than the flight's would come out stretched: the flight's
// frames keep the projection they were flown with, so that they replay exactly.
void CheckShape(const std::pair<int, int>& size, const FlightFile& flight) {
    if (flight.frames.empty()) {
        return;
    }
    constexpr double tolerance = 0.01;
    const auto [width, height] = size;
    const FrameStep& first = flight.frames.front();
    const double asked = static_cast<double>(width) / height;
    const double flown = static_cast<double>(first.width) / first.height;
    // The tolerance is relative to the flown shape, taken from the first frame alone. For a flight
    // at 1024x768 (1.333), 1030x768 (1.341) passes and 1366x768 (1.779) is refused.
    if (std::abs(asked - flown) > tolerance * flown) {
        throw GeneralException(
            "--size " + std::to_string(width) + "x" + std::to_string(height) +
            " does not have the shape of the flight's pictures (" + std::to_string(first.width) +
            "x" + std::to_string(first.height) + "): choose one of the same proportions, such as " +
            std::to_string(2 * first.width) + "x" + std::to_string(2 * first.height));
    }
}

}  // namespace

void CheckRange(const std::pair<std::uint64_t, std::uint64_t>& range, std::uint64_t frames) {
    // Only the start is tested: with 60 frames, 50-80 passes and 61-80 throws.
    if (range.first > frames) {
        throw GeneralException("--range " + std::to_string(range.first) + "-" +
                               std::to_string(range.second) +
                               " starts after the flight's last frame, " + std::to_string(frames));
    }
}

std::optional<ReplayPlan> PlanReplay(const ExplorerOptions& options, std::uint64_t worldDigest) {
    if (options.replayPath.empty()) {
        return std::nullopt;
    }
    FlightFile flight = FlightFile::Read(options.replayPath);
    flight.CheckWorld(options.worldPath, worldDigest);
    if (options.frameSize) {
        CheckShape(*options.frameSize, flight);
    }
    const std::uint64_t flown = flight.frames.size();
    std::uint64_t firstFrame = 1;
    // Without a frame count the whole flight is replayed; a range, when given, replaces both ends,
    // and the count then has no effect.
    std::uint64_t end = options.frames.value_or(flown);
    if (options.range) {
        CheckRange(*options.range, flown);
        firstFrame = options.range->first;
        end = options.range->second;
    }
    const std::uint64_t lastFrame = std::min<std::uint64_t>(flown, end);
    // Both rates are taken before the steps are moved into the plan below, which would leave
    // nothing here to measure.
    std::string pace = Pace(flight.frames, lastFrame);
    const double framesPerSecond = FramesPerSecond(flight.frames);
    return ReplayPlan{FlightReplay(std::move(flight.frames)),
                      flight.seed,
                      lastFrame,
                      std::move(pace),
                      firstFrame,
                      framesPerSecond};
}
