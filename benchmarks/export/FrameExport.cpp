// frame-export [world.tsy] [--frames N] [--no-occlusion]: flies N frames (30) into a world (the
// sponge example) without a window, then writes the last frame to each file format, and to
// binary glTF with instancing, in a temporary folder and prints, per file, the time taken and
// the size of the files written. The frame holds what the explorer draws: with occlusion
// culling only what can be seen (about 4,600 instances of the sponge at frame 30), with
// --no-occlusion everything in the tree (about 313,000).

#include "export/FrameExport.h"
#include "benchmarks/ThreadCpuTime.h"
#include "exploration/Controls.h"
#include "exploration/Flight.h"
#include "export/FrameContent.h"
#include "foundation/StandardAllocator.h"
#include "rendering/GraphicsContext.h"
#include "rendering/GraphicsFrame.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/support/SourceFolders.h"
#include "world/ToolWorldDefinition.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

constexpr float FrameSeconds = 1.0f / 60.0f;
constexpr int DefaultFrames = 30;
constexpr std::int64_t FetcherBudget = 10000000;
constexpr std::size_t ResourceBudget = 100000000;

// Draws nothing; exports the frame it is given once it is the last.
class ExportingContext : public GraphicsContext {
public:
    ExportingContext(int framesBeforeExport, std::filesystem::path folder)
        : framesLeft(framesBeforeExport), folder(std::move(folder)) {}

    void RenderFrame(GraphicsFrame* frame, const Matrix4& projection) override {
        if (--framesLeft == 0) {
            Export(*frame, projection);
        }
    }
    void EmptyHook() override {}
    int GetWidth() const override { return 1024; }
    int GetHeight() const override { return 768; }
    void ResizeViewport(int, int) override {}

private:
    void Export(const GraphicsFrame& frame, const Matrix4& projection) const {
        std::cout << FrameContent(frame).Instances().size() << " instances drawn (of "
                  << frame.MatrixCount() << " placed), " << frame.ItemCount() << " draw items\n";
        for (const char* name : {"frame.glb", "frame-instanced.glb", "frame.gltf", "frame.obj"}) {
            const std::filesystem::path path = folder / name;
            const ExportOptions options{.instancing = path.stem() == "frame-instanced"};
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuSeconds();
            ExportFrame(frame, projection, path.string(), options);
            const double cpu = ThreadCpuSeconds() - cpuStart;
            const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
            std::uintmax_t bytes = std::filesystem::file_size(path);
            if (path.extension() == ".obj") {
                bytes += std::filesystem::file_size(
                    std::filesystem::path(path).replace_extension(".mtl"));
            }
            std::cout << name << ": " << seconds.count() << " s (thread CPU time " << cpu << " s), "
                      << bytes / 1e6 << " MB\n";
        }
    }

    int framesLeft;
    std::filesystem::path folder;
};

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path world = ExampleWorldsFolder() / "sponge.tsy";
    int frames = DefaultFrames;
    bool occlusionCulling = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--frames" && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--no-occlusion") {
            occlusionCulling = false;
        } else {
            world = argument;
        }
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("frame-export-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    int status = 0;
    try {
        FileFetcher fetcher(FetcherBudget);
        ResourceManager resources(&StandardAllocator::Instance(), ResourceBudget, fetcher);
        ToolWorldDefinition definition(&resources, world);
        ExportingContext graphics(frames, folder);
        Controls controls;
        Flight flight(&definition.World());
        flight.SetOcclusionCulling(occlusionCulling);
        std::cout << world.filename().string() << ", frame " << frames
                  << (occlusionCulling ? " (what can be seen)" : " (everything, --no-occlusion)")
                  << ": ";
        for (int frame = 0; frame < frames; ++frame) {
            flight.Advance(FrameSeconds, controls, graphics);
        }
    } catch (const std::exception& error) {
        std::cout << error.what() << std::endl;
        status = 1;
    }
    std::filesystem::remove_all(folder);
    return status;
}
