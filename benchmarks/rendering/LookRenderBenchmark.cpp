// look-render [world...] [--repeats N] [--frames N]: draws frames recorded along a flight into
// each example world (or the worlds named), culled as the explorer culls them, off-screen at
// 1024x768 on the software renderer in each look side by side: classic, studio, studio without
// each of its parts in turn, studio as frames written to files are drawn, and studio as the
// explorer's window draws it. Each frame's time is its best over the repeats, the settings taking
// turns within each repeat so that a busy machine slows them alike. A part's cost is the time the
// studio frame saves without it. The last line gives, over all worlds, studio's frame rate as a
// share of classic's.

#include "RecordedFrames.h"
#include "occlusion/OcclusionCulling.h"
#include "rendering/FrameRenderer.h"
#include "rendering/GraphicsFrame.h"
#include "rendering/Look.h"
#include "tests/support/ExampleFrames.h"
#include "tests/support/OffscreenContext.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Setting {
    const char* name;
    Look look;
};

Look Studio(Look::Output output, unsigned leftOut = 0) {
    return Look{Look::Style::Studio, output, Look::allElements & ~leftOut};
}

const std::vector<Setting>& Settings() {
    using Output = Look::Output;
    static const std::vector<Setting> settings = {
        {"classic", Look{Look::Style::Classic, Output::Window, Look::allElements}},
        {"studio", Studio(Output::Window)},
        {"sky", Studio(Output::Window, Look::sky)},
        {"haze", Studio(Output::Window, Look::haze)},
        {"occlusion", Studio(Output::Window, Look::occlusion)},
        {"smoothed edges", Studio(Output::Window, Look::smoothEdges)},
        {"studio for files", Studio(Output::File)},
        {"studio as the window draws it", Look::ExplorerDefault()},
    };
    return settings;
}
// Where the settings that leave one part out start and end.
constexpr std::size_t firstPart = 2;
constexpr std::size_t endOfParts = 6;

// Best seconds per frame of each setting, summed over the world's frames.
std::vector<double> DrawWorld(const std::filesystem::path& world, RecordedFrames& bench) {
    const ExampleFrames recorded = bench.Record(world, Settings().front().look);
    const int repeats = bench.repeats;
    OffscreenContext& context = bench.context;
    FrameRenderer renderer;
    OcclusionCulling culling;
    std::vector<double> sums(Settings().size(), 0.0);
    for (const ExampleFrames::Recorded& kept : recorded.Frames()) {
        GraphicsFrame& frame = *kept.frame;
        culling.Cull(frame, kept.projection, ExampleFrames::width, ExampleFrames::height);
        std::vector<double> best(Settings().size(), 1e9);
        for (int r = -1; r < repeats; ++r) {
            for (std::size_t s = 0; s < Settings().size(); ++s) {
                frame.SetLook(Settings()[s].look);
                const auto start = Clock::now();
                renderer.Render(frame, kept.projection);
                context.Pixel(0, 0);  // waits until the drawing is finished
                // The first round uploads meshes and makes the targets of each setting.
                if (r >= 0) {
                    best[s] = std::min(best[s],
                                       std::chrono::duration<double>(Clock::now() - start).count());
                }
            }
        }
        for (std::size_t s = 0; s < Settings().size(); ++s) {
            sums[s] += best[s];
        }
    }
    const double frames = static_cast<double>(std::max<std::size_t>(recorded.Frames().size(), 1));
    for (double& sum : sums) {
        sum /= frames;
    }
    std::printf(
        "%s: %zu frames; ms per frame: classic %.1f, studio %.1f (ratio of frame rates "
        "%.2f), for files %.1f; each part of studio costs:",
        world.filename().string().c_str(), recorded.Frames().size(), 1e3 * sums[0], 1e3 * sums[1],
        sums[0] / std::max(sums[1], 1e-12), 1e3 * sums[6]);
    double parts = 0.0;
    for (std::size_t s = firstPart; s < endOfParts; ++s) {
        std::printf(" %s %.1f ms", Settings()[s].name, 1e3 * (sums[1] - sums[s]));
        parts += sums[1] - sums[s];
    }
    std::printf(
        "; the lighting per pixel under the sky, without any of them, %.1f ms; studio as the "
        "window draws it %.1f ms (ratio %.2f)\n",
        1e3 * (sums[1] - sums[0] - parts), 1e3 * sums[7], sums[0] / std::max(sums[7], 1e-12));
    std::fflush(stdout);
    return sums;
}

}  // namespace

int main(int argc, char** argv) {
    RecordedFrames bench(argc, argv);
    double classic = 0.0;
    double studio = 0.0;
    double window = 0.0;
    for (const auto& world : bench.worlds) {
        const std::vector<double> sums = DrawWorld(world, bench);
        classic += sums[0];
        studio += sums[1];
        window += sums[7];
    }
    std::printf(
        "studio's frame rate over classic's, all worlds: with every part %.2f, as the "
        "window draws it %.2f\n",
        classic / std::max(studio, 1e-12), classic / std::max(window, 1e-12));
    return 0;
}
