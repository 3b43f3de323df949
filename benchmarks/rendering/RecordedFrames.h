#pragma once

#include "foundation/StandardAllocator.h"
#include "rendering/Look.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/support/ExampleFrames.h"
#include "tests/support/ExampleWorlds.h"
#include "tests/support/OffscreenContext.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What the benchmarks of frames recorded from the example worlds share: their command line
// ([world...] [--repeats N] [--frames N]), the off-screen context of the explorer's size they
// draw in, and the resources the worlds' models load into.
class RecordedFrames {
public:
    // Reads the command line, then makes the context current and says what is drawn where.
    RecordedFrames(int argc, char** argv) {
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
        std::printf("renderer: %s; recorded frames at %dx%d, best of %d per frame\n",
                    context.Renderer().c_str(), ExampleFrames::width, ExampleFrames::height,
                    repeats);
    }

    // `frameCount` frames of the world's flight, once it has settled, a quarter of a second
    // apart, in the classic look unless another is given: the item-by-item drawing some are
    // compared with reproduces it.
    ExampleFrames Record(const std::filesystem::path& world,
                         const Look& look = Look{Look::Style::Classic, Look::Output::Window}) {
        constexpr int firstKept = 60;
        constexpr int keepEvery = 15;
        return ExampleFrames(world, resources, firstKept + keepEvery * frameCount, firstKept,
                             keepEvery, look);
    }

    int repeats = 3;
    int frameCount = 8;
    // The example worlds unless worlds are named.
    std::vector<std::filesystem::path> worlds;
    OffscreenContext context{ExampleFrames::width, ExampleFrames::height};

private:
    static constexpr std::int64_t fetcherBudget = 10000000;
    static constexpr std::size_t resourceBudget = 100000000;

    FileFetcher fetcher{fetcherBudget};
    ResourceManager resources{&StandardAllocator::Instance(), resourceBudget, fetcher};
};
