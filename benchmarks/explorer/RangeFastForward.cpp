// What a frame range's start costs: the explorer program flies every frame before the range
// without drawing it, so that the range's frames are those of a whole run. Per example world,
// side by side in one run: a frame flown past against a frame drawn and written, both at the
// size of a video (the program's start and loading, measured alone, taken off both).
#include "exploration/FlightFile.h"
#include "tests/support/SourceFolders.h"
#include "world/WorldDigest.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

namespace fs = std::filesystem;

double RenderOnce(const std::string& flight, const fs::path& world, const fs::path& out,
                  const std::string& range);

// Enough frames flown past to stand out from the program's start; fewer drawn, which take long.
constexpr int flightFrames = 301;
constexpr int drawnFrames = 21;
constexpr int repeats = 3;
constexpr const char* frameSize = "1920x1440";

std::string WriteFlight(const fs::path& folder, const fs::path& world) {
    const fs::path path = folder / (world.stem().string() + ".flight");
    std::ofstream file(path);
    file << FlightFile::HeaderText(1, world.filename().string(), WorldDigest(world));
    for (int frame = 0; frame < flightFrames; ++frame) {
        FrameStep step{0.1f, {}, 1024, 768};
        step.input.forward = true;
        step.input.mouseX = 5;
        file << FlightFile::FrameLine(step);
    }
    return path.string();
}

// Seconds one run of the program takes to write frames `range` of the flight, the least of a
// few runs: others' work on the machine only ever adds.
double Render(const std::string& flight, const fs::path& world, const fs::path& out,
              const std::string& range) {
    double least = 0.0;
    for (int run = 0; run < repeats; ++run) {
        const double seconds = RenderOnce(flight, world, out, range);
        least = run == 0 ? seconds : std::min(least, seconds);
    }
    return least;
}

double RenderOnce(const std::string& flight, const fs::path& world, const fs::path& out,
                  const std::string& range) {
    fs::remove_all(out);
    const std::string command = std::string("'") + VANTOREL_PROGRAM + "' --replay '" + flight +
                                "' --frames-out '" + out.string() + "' --range " + range +
                                " --size " + frameSize + " '" + world.string() + "' >/dev/null";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        std::cerr << "failed: " << command << std::endl;
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    const fs::path scratch =
        fs::temp_directory_path() / ("range-fast-forward-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    const std::string last = std::to_string(flightFrames);
    std::cout << "Frames at " << frameSize << ": " << flightFrames - 1 << " flown past, against "
              << drawnFrames - 1 << " drawn" << std::endl;
    for (const char* name : {"fades.tsy", "surroundings.tsy", "sponge.tsy"}) {
        const fs::path world = ExampleWorldsFolder() / name;
        const std::string flight = WriteFlight(scratch, world);
        const fs::path out = scratch / "frames";
        const double one = Render(flight, world, out, "1-1");
        const double flownPast =
            (Render(flight, world, out, last + "-" + last) - one) / (flightFrames - 1);
        const double drawn =
            (Render(flight, world, out, "1-" + std::to_string(drawnFrames)) - one) /
            (drawnFrames - 1);
        std::cout << "  " << name << ": flown past " << 1000.0 * flownPast << " ms a frame, drawn "
                  << 1000.0 * drawn << " ms a frame (" << drawn / flownPast << " times as long)"
                  << std::endl;
    }
    fs::remove_all(scratch);
}
