// The explorer's frame rate in a real window, per example world, with the occlusion culling on
// and off side by side, and where the time goes: the frame thread builds frames while the
// render thread issues the drawing and presents. The frame thread's own cost is what the
// exploration benchmark measures headless.
#include "exploration/Vantorel.h"
#include "foundation/StandardAllocator.h"
#include "platform/sdl/OSWindow.h"
#include "rendering/RenderThread.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/support/SourceFolders.h"
#include "world/WorldSource.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t fetcherBufferBudget = 10000000;
constexpr std::size_t resourceBudget = 100000000;
// The first second loads models and uploads their meshes; the next ones are measured, enough
// of them that a world drawn at a few frames a second counts dozens.
constexpr auto warmUp = std::chrono::seconds(1);
constexpr auto measured = std::chrono::seconds(8);

double Measure(const std::filesystem::path& worldPath, OSWindow& window, bool culling) {
    FileFetcher fetcher(fetcherBufferBudget);
    ResourceManager resources(&StandardAllocator::Instance(), resourceBudget, fetcher);
    WorldSource world(worldPath, &resources);
    auto& context = static_cast<RenderThread&>(*window.GetGraphicsContext());
    std::ostringstream fpsLines;
    std::ostringstream errors;
    RenderThread::TimeSpent before{};
    RenderThread::TimeSpent after{};
    double framesPerSecond = 0.0;
    {
        Vantorel explorer(&world.World(), &context, window.GetKeyboardInput(),
                          window.GetMouseInput(), Vantorel::Clock::Steady(), fpsLines, errors);
        explorer.SetOcclusionCulling(culling);
        std::this_thread::sleep_for(warmUp);
        before = context.GetTimeSpent();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(measured);
        after = context.GetTimeSpent();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double frames = static_cast<double>(after.frames - before.frames);
        const double renderMs = 1000.0 * (after.renderSeconds - before.renderSeconds) / frames;
        const double presentMs = 1000.0 * (after.presentSeconds - before.presentSeconds) / frames;
        framesPerSecond = frames / seconds;
        std::cout << "  " << (culling ? "with" : "without") << " culling: " << framesPerSecond
                  << " frames/s; per frame " << 1000.0 * seconds / frames
                  << " ms, of which the render thread issues drawing " << renderMs
                  << " ms and presents " << presentMs << " ms (the rest it waits for frames)"
                  << std::endl;
    }
    std::cout << "    the explorer's own FPS lines:";
    std::istringstream lines(fpsLines.str());
    for (std::string line; std::getline(lines, line);) {
        std::cout << " " << line.substr(line.find(' ') + 1);
    }
    std::cout << std::endl;
    if (!errors.str().empty()) {
        std::cout << "    errors: " << errors.str();
    }
    return framesPerSecond;
}

}  // namespace

int main() {
    OSWindow window("Vantorel", 1024, 768);
    window.Show();
    std::vector<std::filesystem::path> worlds;
    for (const auto& entry : std::filesystem::directory_iterator(ExampleWorldsFolder())) {
        if (entry.path().extension() == ".tsy" ||
            std::filesystem::exists(entry.path() / "symbols.txt")) {
            worlds.push_back(entry.path());
        }
    }
    std::sort(worlds.begin(), worlds.end());
    double selfSimilarRatio = 0.0;
    for (const auto& world : worlds) {
        const std::string name = world.filename().string();
        std::cout << name << ":" << std::endl;
        const double with = Measure(world, window, true);
        const double without = Measure(world, window, false);
        const double ratio = without > 0.0 ? with / without : 0.0;
        std::cout << name << ": " << with << " frames/s with culling, " << without
                  << " without, ratio " << ratio << std::endl;
        if (name == "self-similar.tsy") {
            selfSimilarRatio = ratio;
        }
    }
    std::cout << "ratio with occlusion culling: " << selfSimilarRatio << std::endl;
    return 0;
}
