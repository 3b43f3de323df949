// The explorer's frame rate in a real window, per example world, with the occlusion culling on
// and off side by side, and where the time goes: the frame thread builds frames while the
// render thread issues the drawing and presents. The frame thread's own cost is what the
// exploration benchmark measures headless.
//
// Then the looks side by side, with the culling on: classic, studio as the window draws it,
// studio with every part and without each of them in turn (what a part costs is the frame
// time it saves), and studio as frames written to files are drawn, in the same window.
#include "exploration/Vantorel.h"
#include "foundation/StandardAllocator.h"
#include "platform/sdl/OSWindow.h"
#include "rendering/Look.h"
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
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t fetcherBufferBudget = 10000000;
constexpr std::size_t resourceBudget = 100000000;
// The first second loads models and uploads their meshes; the next ones are measured, enough
// of them that a world drawn at a few frames a second counts dozens.
constexpr auto warmUp = std::chrono::seconds(1);
constexpr auto measured = std::chrono::seconds(8);

struct Setting {
    std::string name;
    Look look;
    bool culling;
};

Look Studio(Look::Output output, unsigned leftOut = 0) {
    return Look{Look::Style::Studio, output, Look::allElements & ~leftOut};
}

const Look classic{Look::Style::Classic, Look::Output::Window, Look::allElements};

double Measure(const std::filesystem::path& worldPath, OSWindow& window, const Setting& setting) {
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
        explorer.SetOcclusionCulling(setting.culling);
        explorer.SetLook(setting.look);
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
        std::cout << "  " << setting.name << ": " << framesPerSecond << " frames/s; per frame "
                  << 1000.0 * seconds / frames << " ms, of which the render thread issues drawing "
                  << renderMs << " ms and presents " << presentMs
                  << " ms (the rest it waits for frames)" << std::endl;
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
    using Output = Look::Output;
    const std::vector<Setting> settings = {
        {"classic, with culling", classic, true},
        {"classic, without culling", classic, false},
        {"studio as the window draws it", Look::ExplorerDefault(), true},
        {"studio with every part", Studio(Output::Window), true},
        {"studio without sky", Studio(Output::Window, Look::sky), true},
        {"studio without haze", Studio(Output::Window, Look::haze), true},
        {"studio without occlusion", Studio(Output::Window, Look::occlusion), true},
        {"studio without smoothed edges", Studio(Output::Window, Look::smoothEdges), true},
        {"studio as for files", Studio(Output::File), true},
    };
    double selfSimilarRatio = 0.0;
    std::vector<std::string> summary;
    for (const auto& world : worlds) {
        const std::string name = world.filename().string();
        std::cout << name << ":" << std::endl;
        std::vector<double> rates;
        for (const Setting& setting : settings) {
            rates.push_back(Measure(world, window, setting));
        }
        const auto ratio = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
        const auto msPerFrame = [](double rate) { return rate > 0.0 ? 1000.0 / rate : 0.0; };
        const double cullingRatio = ratio(rates[0], rates[1]);
        std::cout << name << ": " << rates[0] << " frames/s with culling, " << rates[1]
                  << " without, ratio " << cullingRatio << std::endl;
        if (name == "self-similar.tsy") {
            selfSimilarRatio = cullingRatio;
        }
        std::ostringstream line;
        line << name << ": studio as the window draws it " << rates[2]
             << " frames/s against classic " << rates[0] << ", ratio " << ratio(rates[2], rates[0])
             << "; with every part " << rates[3] << " frames/s, ratio " << ratio(rates[3], rates[0])
             << "; ms per frame each part costs:";
        for (std::size_t part = 4; part <= 7; ++part) {
            const std::string& setting = settings[part].name;
            line << " " << setting.substr(setting.find("without ") + 8) << " "
                 << msPerFrame(rates[3]) - msPerFrame(rates[part]);
        }
        line << "; as for files " << rates[8] << " frames/s (" << msPerFrame(rates[8])
             << " ms per frame)";
        summary.push_back(line.str());
    }
    std::cout << "ratio with occlusion culling: " << selfSimilarRatio << std::endl;
    std::cout << "the looks (studio keeps at least 0.8 of the classic frame rate in a window):"
              << std::endl;
    for (const std::string& line : summary) {
        std::cout << "  " << line << std::endl;
    }
    return 0;
}
