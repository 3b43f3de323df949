// Worlds of detailed models flown headless with simplified meshes and without them, side by
// side: each world is one symbol whose production places eight copies of itself, drawn with a
// model of many triangles, so that most instances are a few pixels across. For each setting it
// prints the frames per second (building and drawing, one after the other on this thread, as a
// machine of few cores gets them), the triangles per frame and how many items drew each version.
//
//   heavy-model-flight [--frames N] [--size WxH] [model.obj ...]
//
// Without models it takes the shared models' bunny and larger meshes where they are present,
// and generated bumpy balls (smooth and faceted) always.
#include "exploration/Flight.h"
#include "models/Model.h"
#include "rendering/FrameRenderer.h"
#include "tests/support/ExampleFrames.h"
#include "tests/support/HeavyModels.h"
#include "tests/support/OffscreenContext.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "tests/support/SourceFolders.h"

#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Frames flown before the measured ones, built but not drawn: the flight reaches the depth where
// the world's instances are small.
constexpr int approachFrames = 60;

struct HeavyModel {
    std::string name;
    std::unique_ptr<Model> model;
};

struct Figures {
    double framesPerSecond = 0.0;
    double trianglesPerFrame = 0.0;
    double itemsPerFrame = 0.0;
    std::vector<std::uint64_t> itemsPerVersion;
};

std::size_t Triangles(const Model& model) {
    std::size_t triangles = 0;
    for (const Model::Mesh& mesh : model.Meshes()) {
        triangles += mesh.triangles.size();
    }
    return triangles;
}

std::string Versions(const Model& model) {
    std::string text;
    for (const Model::Mesh& mesh : model.Meshes()) {
        text += (text.empty() ? "" : "; ") + std::to_string(mesh.triangles.size());
        for (const Model::Version& version : mesh.versions) {
            char error[32];
            std::snprintf(error, sizeof error, "%.2g", static_cast<double>(version.error));
            text += " > " + std::to_string(version.TriangleCount()) + " (error " + error + ")";
        }
    }
    return text;
}

Figures Fly(const Model& model, bool simplified, int frames, int width, int height,
            FrameRenderer& renderer) {
    const std::unique_ptr<WorldDefinition> world = EightCopiesWorld(&model);
    Figures figures;
    bool draw = false;
    double seconds = 0.0;
    std::uint64_t triangles = 0;
    RecordingGraphicsContext context{RecordingGraphicsContext::ProjectedHook(
        [&](GraphicsFrame& frame, const Matrix4& projection) {
            if (!draw) {
                return;
            }
            renderer.Render(frame, projection);
            glFinish();
            triangles += frame.TriangleCount();
            figures.itemsPerFrame += static_cast<double>(frame.ItemCount()) / frames;
            for (std::uint32_t i = 0; i < frame.ItemCount(); ++i) {
                const std::uint8_t version = frame.GetItem(i).version;
                if (figures.itemsPerVersion.size() <= version) {
                    figures.itemsPerVersion.resize(version + 1u);
                }
                ++figures.itemsPerVersion[version];
            }
        })};
    Flight flight(world.get());
    flight.SetSimplification(simplified);
    flight.SetLook(Look{Look::Style::Classic, Look::Output::Window});
    const FrameStep step = ExampleFlightStep(width, height);
    for (int frame = 0; frame < approachFrames + frames; ++frame) {
        draw = frame >= approachFrames;
        const auto start = Clock::now();
        flight.Advance(step, context);
        if (draw) {
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    figures.framesPerSecond = frames / seconds;
    figures.trianglesPerFrame = static_cast<double>(triangles) / frames;
    return figures;
}

void Print(const char* setting, const Figures& figures) {
    std::printf(
        "  %-12s %9.3f frames/s, %6.0f items and %10.0f triangles per frame; items of all "
        "frames by version:",
        setting, figures.framesPerSecond, figures.itemsPerFrame, figures.trianglesPerFrame);
    for (std::size_t v = 0; v < figures.itemsPerVersion.size(); ++v) {
        std::printf(" %zu: %llu", v, static_cast<unsigned long long>(figures.itemsPerVersion[v]));
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 3;
    int width = 1024;
    int height = 768;
    std::vector<HeavyModel> models;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        } else {
            const auto started = Clock::now();
            std::unique_ptr<Model> model = SharedModel(std::filesystem::absolute(argv[i]));
            if (!model) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 1;
            }
            std::printf("%s loaded and simplified in %.2f s\n", argv[i],
                        std::chrono::duration<double>(Clock::now() - started).count());
            models.push_back({argv[i], std::move(model)});
        }
    }
    if (models.empty()) {
        models.push_back({"bumpy ball, smooth", MakeBumpyBall({150, 150, true, false})});
        models.push_back({"bumpy ball, faceted", MakeBumpyBall({150, 150, false, false})});
        for (const char* shared : {
                 "common-3d-test-models/data/stanford-bunny.obj",
                 "openfoam-dev/tutorials/incompressibleFluid/drivaerFastback/constant/geometry/"
                 "body.obj",
             }) {
            const auto started = Clock::now();
            if (std::unique_ptr<Model> model = SharedModel(shared)) {
                std::printf("%s loaded and simplified in %.2f s\n", shared,
                            std::chrono::duration<double>(Clock::now() - started).count());
                models.push_back({shared, std::move(model)});
            }
        }
    }
    OffscreenContext surface(width, height);
    std::printf("renderer: %s; %dx%d, %d frames each after %d flown to reach the small ones\n",
                surface.Renderer().c_str(), width, height, frames, approachFrames);
    FrameRenderer renderer;
    for (const HeavyModel& heavy : models) {
        std::printf("%s: %zu triangles; versions per mesh: %s\n", heavy.name.c_str(),
                    Triangles(*heavy.model), Versions(*heavy.model).c_str());
        const Figures simplified = Fly(*heavy.model, true, frames, width, height, renderer);
        const Figures whole = Fly(*heavy.model, false, frames, width, height, renderer);
        Print("simplified", simplified);
        Print("whole", whole);
        std::printf("  ratio %.2f times the frame rate at %.3f of the triangles\n",
                    simplified.framesPerSecond / whole.framesPerSecond,
                    simplified.trianglesPerFrame / whole.trianglesPerFrame);
    }
    return 0;
}
