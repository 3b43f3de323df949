#pragma once

#include "tests/support/ExampleFrames.h"
#include "tests/support/ExampleWorlds.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

// What the benchmarks of recorded frames share: the clock, their command line
// ([world...] [--repeats N] [--frames N]) and how the frames are recorded.
using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct RecordedFramesOptions {
    int repeats = 3;
    int frameCount = 8;
    // The example worlds unless worlds are named.
    std::vector<std::filesystem::path> worlds;

    RecordedFramesOptions(int argc, char** argv) {
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--repeats") == 0 && i + 1 < argc) {
                repeats = std::max(1, std::atoi(argv[++i]));
            } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
                frameCount = std::max(1, std::atoi(argv[++i]));
            } else {
                worlds.push_back(argv[i]);
            }
        }
        if (worlds.empty()) {
            worlds = ExampleWorlds();
        }
    }

    // `frameCount` frames of the world's flight, after it has settled, a quarter of a second
    // apart.
    ExampleFrames Record(const std::filesystem::path& world, ResourceManager& resources) const {
        constexpr int firstKept = 60;
        constexpr int keepEvery = 15;
        return ExampleFrames(world, resources, firstKept + keepEvery * frameCount, firstKept,
                             keepEvery);
    }
};

// The budgets the worlds' models load with.
constexpr std::int64_t fetcherBudget = 10000000;
constexpr std::size_t resourceBudget = 100000000;
