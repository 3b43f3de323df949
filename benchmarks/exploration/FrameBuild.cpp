// frame-build [world...] [--frames N]: runs the explorer core without a window along a fixed
// scripted flight and prints, per world, the instances visited, draw items and dropped items per
// frame and the frame thread's time per frame and per instance. Each world is flown twice in the
// same run, with occlusion culling and without, and its lines give the culling's share of the
// frame thread's time and the worst frame after the first second against the median: a frame
// far above the median is a visible stutter. Without a world it runs each example world (world
// files and folders) and a denser sponge, written into a temporary folder, whose frames hold far
// more than the frames' starting capacities. The last line sums up all frames of all worlds
// flown.

#include "benchmarks/ThreadCpuTime.h"
#include "exploration/Controls.h"
#include "exploration/Flight.h"
#include "foundation/StandardAllocator.h"
#include "occlusion/OcclusionCulling.h"
#include "rendering/GraphicsContext.h"
#include "rendering/GraphicsFrame.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/support/ExampleWorlds.h"
#include "tests/support/SourceFolders.h"
#include "world/ToolSymbol.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldSource.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int FramesPerSecond = 60;
constexpr float FrameSeconds = 1.0f / FramesPerSecond;
constexpr int DefaultFrames = 600;
constexpr std::int64_t FetcherBudget = 10000000;
constexpr std::size_t ResourceBudget = 100000000;
// The sponge expanded this much further than its own threshold lets it: about 1.8 times its
// instances, well past the frames' starting capacities.
constexpr float DenseThreshold = 0.014f;

// Counts what each frame would draw and draws nothing.
class DiscardingContext : public GraphicsContext {
public:
    void RenderFrame(GraphicsFrame* frame, const Matrix4&) override {
        lastItems = frame->ItemCount();
        lastDropped = frame->DroppedItems();
    }
    void EmptyHook() override {}
    int GetWidth() const override { return 1024; }
    int GetHeight() const override { return 768; }
    void ResizeViewport(int, int) override {}

    std::uint32_t lastItems = 0;
    std::uint32_t lastDropped = 0;
};

// Forward into the detail, a turn, sideways, then back out: the same keys and mouse movement
// for every world and every run.
void Script(int frame, int frames, Controls& controls) {
    const int phase = frame * 5 / frames;
    if (frame == 0 || frame * 5 / frames != (frame - 1) * 5 / frames) {
        const KeyboardInput::KeyCode held[] = {KeyboardInput::W, KeyboardInput::W, KeyboardInput::D,
                                               KeyboardInput::A, KeyboardInput::S};
        for (KeyboardInput::KeyCode key :
             {KeyboardInput::W, KeyboardInput::A, KeyboardInput::S, KeyboardInput::D}) {
            controls.OnKey({key, key == held[phase]});
        }
    }
    const MouseInput::MoveEvent turns[] = {{0, 0}, {4, 2}, {-3, 0}, {0, -2}, {1, 1}};
    controls.OnMouseMove(turns[phase]);
}

struct Figures {
    double instancesPerFrame = 0;
    // Before culling.
    double itemsBuiltPerFrame = 0;
    double itemsPerFrame = 0;
    double droppedPerFrame = 0;
    std::uint32_t worstDropped = 0;
    double medianMs = 0;
    double worstMs = 0;
    // The first second fills the caches and the node pools and settles the tree.
    double worstSettledMs = 0;
    double medianNsPerInstance = 0;
    // CPU time of the thread alone: on a machine shared with other work the wall-clock figures
    // include the time the thread waited for a core.
    double medianCpuMs = 0;
    double worstSettledCpuMs = 0;
    double culledItemShare = 0;
    double culledTriangleShare = 0;
    // The median over the frames of the culling's share of each frame's thread time.
    double medianCullingShare = 0;
};

double ThreadCpuMs() {
    return ThreadCpuSeconds() * 1e3;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

Figures Fly(const std::filesystem::path& file, int frames, bool culling, ResourceManager& resources,
            std::vector<double>& allFrameMs) {
    WorldSource world(file, &resources);
    DiscardingContext graphics;
    Controls controls;
    Flight flight(&world.World(), Flight::GeneralPoolCapacity, RandomSequence::DefaultSeed,
                  &std::cerr);
    flight.SetOcclusionCulling(culling);

    std::vector<double> frameMs, cpuMs, nsPerInstance, cullingShares;
    double instances = 0, items = 0, dropped = 0;
    double builtItems = 0, culledItems = 0, triangles = 0, culledTriangles = 0;
    Figures figures;
    for (int frame = 0; frame < frames; ++frame) {
        Script(frame, frames, controls);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuMs();
        flight.Advance(FrameSeconds, controls, graphics);
        const double cpu = ThreadCpuMs() - cpuStart;
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        cpuMs.push_back(cpu);
        const std::size_t visited = flight.Tree().VisitedCount();
        frameMs.push_back(elapsed.count());
        nsPerInstance.push_back(elapsed.count() * 1e6 /
                                static_cast<double>(std::max<std::size_t>(visited, 1)));
        instances += static_cast<double>(visited);
        items += graphics.lastItems;
        dropped += graphics.lastDropped;
        figures.worstDropped = std::max(figures.worstDropped, graphics.lastDropped);
        const OcclusionCulling::Figures& culled = flight.LastCulling();
        builtItems += culling ? culled.items : graphics.lastItems;
        culledItems += culled.culledItems;
        triangles += static_cast<double>(culled.triangles);
        culledTriangles += static_cast<double>(culled.culledTriangles);
        cullingShares.push_back(culled.seconds * 1e3 / std::max(elapsed.count(), 1e-6));
        if (frame >= FramesPerSecond) {
            figures.worstSettledMs = std::max(figures.worstSettledMs, elapsed.count());
            figures.worstSettledCpuMs = std::max(figures.worstSettledCpuMs, cpu);
        }
    }
    allFrameMs.insert(allFrameMs.end(), frameMs.begin(), frameMs.end());
    figures.instancesPerFrame = instances / frames;
    figures.itemsPerFrame = items / frames;
    figures.itemsBuiltPerFrame = builtItems / frames;
    figures.culledItemShare = culledItems / std::max(builtItems, 1.0);
    figures.culledTriangleShare = culledTriangles / std::max(triangles, 1.0);
    figures.medianCullingShare = Median(cullingShares);
    figures.droppedPerFrame = dropped / frames;
    figures.medianMs = Median(frameMs);
    figures.worstMs = *std::max_element(frameMs.begin(), frameMs.end());
    figures.medianNsPerInstance = Median(nsPerInstance);
    figures.medianCpuMs = Median(cpuMs);
    return figures;
}

double Ratio(double worst, double median) {
    return median > 0 ? worst / median : 0.0;
}

void Print(const std::string& world, bool culling, int frames, const Figures& f) {
    std::cout << world << (culling ? ", with occlusion culling: " : ", without culling: ") << frames
              << " frames; instances per frame " << f.instancesPerFrame << "; draw items per frame "
              << f.itemsBuiltPerFrame << " built, " << f.itemsPerFrame
              << " handed over; dropped items per frame " << f.droppedPerFrame << " (worst "
              << f.worstDropped << "); frame-thread time median " << f.medianMs << " ms, worst "
              << f.worstMs << " ms, worst after the first second " << f.worstSettledMs
              << " ms; per instance median " << f.medianNsPerInstance
              << " ns; thread CPU time median " << f.medianCpuMs
              << " ms, worst after the first second " << f.worstSettledCpuMs << " ms\n";
    std::cout << "  " << world << (culling ? ", with occlusion culling" : ", without culling")
              << ": worst frame after the first second / median "
              << Ratio(f.worstSettledMs, f.medianMs) << " (thread CPU time "
              << Ratio(f.worstSettledCpuMs, f.medianCpuMs) << ")";
    if (culling) {
        std::cout << "; culling's share of the frame-thread time (median) "
                  << 100.0 * f.medianCullingShare << " %; culled " << 100.0 * f.culledItemShare
                  << " % of the items, " << 100.0 * f.culledTriangleShare << " % of the triangles";
    }
    std::cout << "\n";
}

// A new folder under the system's temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tessary-frame-build-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("Cannot make a temporary folder in " + pattern);
        }
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

// The sponge with every symbol's threshold lowered, saved as dense-sponge.tsy in `folder`.
std::filesystem::path WriteDenseWorld(const std::filesystem::path& folder) {
    ToolWorldDefinition sponge(nullptr, ExampleWorldsFolder() / "sponge.tsy");
    for (const auto& symbol : sponge.Symbols()) {
        sponge.SetThreshold(symbol.get(), DenseThreshold);
    }
    const std::filesystem::path file = folder / "dense-sponge.tsy";
    sponge.Save(file);
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> worlds;
    int frames = DefaultFrames;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--frames" && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else {
            worlds.push_back(argument);
        }
    }
    std::optional<ScratchFolder> denseFolder;
    if (worlds.empty()) {
        worlds = ExampleWorlds();
        try {
            denseFolder.emplace();
            worlds.push_back(WriteDenseWorld(denseFolder->Path()));
        } catch (const std::exception& e) {
            std::cout << "dense-sponge.tsy: " << e.what() << "\n";
            return 1;
        }
    }

    FileFetcher fetcher(FetcherBudget);
    ResourceManager resources(&StandardAllocator::Instance(), ResourceBudget, fetcher);
    std::vector<double> allFrameMs;
    double allInstances = 0;
    int flown = 0;
    for (const auto& file : worlds) {
        try {
            for (const bool culling : {true, false}) {
                const Figures f = Fly(file, frames, culling, resources, allFrameMs);
                Print(file.filename().string(), culling, frames, f);
                allInstances += f.instancesPerFrame;
            }
            ++flown;
        } catch (const std::exception& e) {
            std::cout << file.filename().string() << ": " << e.what() << "\n";
        }
    }
    std::cout << "median frame-thread time: " << Median(allFrameMs) << " ms; instances per frame: "
              << static_cast<long long>(flown == 0 ? 0.0 : allInstances / (2 * flown) + 0.5)
              << std::endl;
    return flown == static_cast<int>(worlds.size()) ? 0 : 1;
}
