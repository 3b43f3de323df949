// How soon the explorer's first frame comes, per example world, side by side in one run: with
// the world's models awaited before flying (as a run that writes its frames does, and as the
// first frame came when drawing waited for its models) and with the models still loading (as
// a window flies). Both read the world the same way; the figure is the time from the start of
// reading to the first frame handed over, the least of a few runs, with the files in the
// system's cache after the first.
#include "exploration/Vantorel.h"
#include "foundation/StandardAllocator.h"
#include "platform/KeyboardInput.h"
#include "platform/MouseInput.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/support/ExampleWorlds.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "world/WorldSource.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <sstream>

namespace {

constexpr std::int64_t fetcherBufferBudget = 10000000;
constexpr std::size_t resourceBudget = 100000000;
constexpr int repeats = 7;

using Clock = std::chrono::steady_clock;

double SecondsToFirstFrame(const std::filesystem::path& world, WorldSource::Models models) {
    FileFetcher fetcher(fetcherBufferBudget);
    ResourceManager resources(&StandardAllocator::Instance(), resourceBudget, fetcher);
    const Clock::time_point start = Clock::now();
    WorldSource source(world, &resources, models);
    std::promise<Clock::time_point> first;
    bool told = false;
    RecordingGraphicsContext graphics([&](GraphicsFrame&) {
        if (!told) {
            told = true;
            first.set_value(Clock::now());
        }
    });
    KeyboardInput keyboard;
    MouseInput mouse;
    std::ostringstream report;
    std::ostringstream errors;
    std::future<Clock::time_point> firstFrame = first.get_future();
    Vantorel explorer(&source.World(), &graphics, &keyboard, &mouse, Vantorel::Clock::Steady(),
                      report, errors);
    const Clock::time_point at = firstFrame.get();
    return std::chrono::duration<double>(at - start).count();
}

double Least(const std::filesystem::path& world, WorldSource::Models models) {
    double least = SecondsToFirstFrame(world, models);
    for (int run = 1; run < repeats; ++run) {
        least = std::min(least, SecondsToFirstFrame(world, models));
    }
    return least;
}

}  // namespace

int main() {
    std::printf("%-22s %14s %14s\n", "world", "awaited ms", "loading ms");
    for (const std::filesystem::path& world : ExampleWorlds()) {
        const double awaited = Least(world, WorldSource::Models::Awaited);
        const double loading = Least(world, WorldSource::Models::Requested);
        std::printf("%-22s %14.2f %14.2f\n", world.filename().string().c_str(), 1000.0 * awaited,
                    1000.0 * loading);
    }
    return 0;
}
