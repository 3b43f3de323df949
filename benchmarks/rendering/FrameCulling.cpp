// frame-culling [world...] [--repeats N] [--frames N]: culls frames recorded along a flight
// into each example world (or the worlds named) as the explorer culls them, for a picture of
// 1024x768. Below each world's line: the items and triangles sent per frame without and with
// culling and how many of them belong to items that put at least one pixel on the picture, the
// culling's best time, and the renderer's time on the culled frames over its time on the whole
// ones, drawn side by side off-screen. The last line gives that ratio over all frames drawn.
#include "RecordedFrames.h"
#include "occlusion/OcclusionCulling.h"
#include "rendering/FrameRenderer.h"
#include "rendering/GraphicsFrame.h"
#include "tests/support/ItemVisibility.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// What frames send to the renderer, summed over frames, and how much of it is seen.
struct Sent {
    double items = 0;
    double triangles = 0;
    double seenItems = 0;
    double seenTriangles = 0;

    // Adds the items of `frame` that `kept` holds, with `seen` telling which are seen.
    void Add(const GraphicsFrame& frame, const std::vector<bool>& kept,
             const std::vector<bool>& seen) {
        for (std::uint32_t i = 0; i < frame.ItemCount(); ++i) {
            if (!kept[i]) {
                continue;
            }
            const DrawItem& item = frame.GetItem(i);
            const double itemTriangles = item.kind == DrawItem::meshKind && item.mesh != nullptr
                                             ? static_cast<double>(item.mesh->triangles.size())
                                             : 0.0;
            items += 1;
            triangles += itemTriangles;
            if (seen[i]) {
                seenItems += 1;
                seenTriangles += itemTriangles;
            }
        }
    }

    void Print(const char* what, double frames) const {
        const auto hidden = [](double seen, double all) {
            return all > 0 ? 100.0 * (1.0 - seen / all) : 0.0;
        };
        std::printf(
            "  %s, per frame: %.0f items, %.0f triangles sent; %.0f items, %.0f triangles "
            "seen; hidden %.1f %% of the items, %.1f %% of the triangles\n",
            what, items / frames, triangles / frames, seenItems / frames, seenTriangles / frames,
            hidden(seenItems, items), hidden(seenTriangles, triangles));
    }
};

// What a world's frames send without and with culling, and the culling's time.
struct CullingFigures {
    Sent whole;
    Sent culled;
    double cullingSeconds = 0;
};

// Culls a copy of the frame as the explorer does, `repeats` times, keeping the best time, and
// counts what each sends and how much of it is seen.
std::unique_ptr<GraphicsFrame> CulledCopy(GraphicsFrame& frame, const Matrix4& projection,
                                          int repeats, OcclusionCulling& culling,
                                          ItemVisibility& visibility, CullingFigures& figures) {
    std::unique_ptr<GraphicsFrame> culled;
    double bestSeconds = 1e9;
    for (int r = 0; r < repeats; ++r) {
        culled = CopyFrame(frame);
        const OcclusionCulling::Figures done =
            culling.Cull(*culled, projection, ExampleFrames::width, ExampleFrames::height);
        bestSeconds = std::min(bestSeconds, done.seconds);
    }
    figures.cullingSeconds += bestSeconds;
    const std::vector<bool> seen = visibility.Seen(frame, projection);
    figures.whole.Add(frame, std::vector<bool>(frame.ItemCount(), true), seen);
    figures.culled.Add(frame, ItemsKept(frame, *culled), seen);
    return culled;
}

struct WorldFigures {
    double rendererSeconds = 0;
    double culledRendererSeconds = 0;
};

// Culls and draws each recorded frame of the world, and the same frame culled, `repeats` times,
// keeping each frame's best time, and prints the world's lines.
WorldFigures CullWorld(const std::filesystem::path& world, RecordedFrames& bench,
                       ItemVisibility& visibility) {
    const ExampleFrames recorded = bench.Record(world);
    FrameRenderer renderer;
    OcclusionCulling culling;
    WorldFigures figures;
    CullingFigures cullingFigures;
    for (const ExampleFrames::Recorded& kept : recorded.Frames()) {
        GraphicsFrame& frame = *kept.frame;
        const auto culled =
            CulledCopy(frame, kept.projection, bench.repeats, culling, visibility, cullingFigures);
        // The first drawing uploads the frame's meshes; later frames of a flight find them.
        renderer.Render(frame, kept.projection);
        bench.context.Pixel(0, 0);
        double bestRender = 1e9, bestCulled = 1e9;
        for (int r = 0; r < bench.repeats; ++r) {
            auto start = Clock::now();
            renderer.Render(*culled, kept.projection);
            bench.context.Pixel(0, 0);  // waits until the drawing is finished
            bestCulled = std::min(bestCulled, Seconds(start));
            start = Clock::now();
            renderer.Render(frame, kept.projection);
            bench.context.Pixel(0, 0);
            bestRender = std::min(bestRender, Seconds(start));
        }
        figures.rendererSeconds += bestRender;
        figures.culledRendererSeconds += bestCulled;
    }
    const double frames = static_cast<double>(std::max<std::size_t>(recorded.Frames().size(), 1));
    std::printf("%s: %zu frames\n", world.filename().string().c_str(), recorded.Frames().size());
    cullingFigures.whole.Print("without culling", frames);
    cullingFigures.culled.Print("with culling", frames);
    std::printf(
        "  culling %.2f ms per frame; renderer with culling %.1f ms, without %.1f ms; "
        "ratio %.2f\n",
        1e3 * cullingFigures.cullingSeconds / frames, 1e3 * figures.culledRendererSeconds / frames,
        1e3 * figures.rendererSeconds / frames,
        figures.culledRendererSeconds / std::max(figures.rendererSeconds, 1e-12));
    std::fflush(stdout);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    RecordedFrames bench(argc, argv);
    ItemVisibility visibility(ExampleFrames::width, ExampleFrames::height);
    WorldFigures all;
    for (const auto& world : bench.worlds) {
        const WorldFigures figures = CullWorld(world, bench, visibility);
        all.rendererSeconds += figures.rendererSeconds;
        all.culledRendererSeconds += figures.culledRendererSeconds;
    }
    std::printf("renderer's time with culling over without: %.2f\n",
                all.culledRendererSeconds / std::max(all.rendererSeconds, 1e-12));
    return 0;
}
