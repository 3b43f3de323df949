// frame-render [world...] [--repeats N] [--items N] [--frames N]: first fills a frame of the
// explorer's size with a realistic mix of model instances, orders it, and draws it on the
// software renderer, printing the time per item of each step and, side by side in the same run,
// the time of ordering the same items by inserting them into an ordered set, one heap node per
// item. Then draws frames recorded along a flight into each example world (or the worlds
// named), off-screen at 1024x768, through the renderer and through the limit case: every
// triangle of the frame already transformed into one buffer and drawn with a single call. The
// last line is the renderer's time over the single draw's, summed over all frames drawn.
// Each frame is also culled as the explorer culls it: below each world's line, the items and
// triangles sent per frame without and with culling and how many of them belong to items that
// put at least one pixel on the picture, the culling's best time, and the renderer's time on
// the culled frames over its time on the whole ones, drawn side by side; the last line but one
// gives that ratio over all frames drawn.

#include "ExampleFrames.h"
#include "ItemVisibility.h"
#include "OffscreenContext.h"
#include "foundation/StandardAllocator.h"
#include "math/Matrix.h"
#include "models/Model.h"
#include "models/OBJFile.h"
#include "occlusion/OcclusionCulling.h"
#include "rendering/DrawModel.h"
#include "rendering/FrameRenderer.h"
#include "rendering/GraphicsFrame.h"
#include "rendering/IndexedMesh.h"
#include "rendering/ShaderProgram.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/world/ExampleWorlds.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

// Counts every allocation of the program, to show that filling a frame makes none per item.
void* operator new(std::size_t size) {
    ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int viewWidth = 320;
constexpr int viewHeight = 240;
constexpr int modelCount = 6;
constexpr float transparentShare = 0.1f;
constexpr float upperLevelShare = 0.2f;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A unit cube whose faces are split over `materials` in turn, so each model has as many
// meshes as materials.
std::unique_ptr<Model> Cube(const std::vector<const Material*>& materials) {
    OBJFile::Object object;
    object.name = "cube";
    for (int i = 0; i < 8; ++i) {
        object.vertices.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    }
    const std::int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (int f = 0; f < 6; ++f) {
        OBJFile::Face face;
        face.vertexCount = 4;
        std::copy(std::begin(faces[f]), std::end(faces[f]), face.vertexIndex.begin());
        face.material = materials[static_cast<std::size_t>(f) % materials.size()];
        object.faces.push_back(face);
    }
    return std::make_unique<Model>(object);
}

struct Placement {
    int model;
    Matrix4 modelView;
    float alpha;
    int scaleLevel;
};

std::vector<Placement> Scene(std::uint32_t items,
                             const std::vector<std::unique_ptr<Model>>& models) {
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Placement> scene;
    std::uint32_t added = 0;
    while (added < items) {
        Placement placement;
        placement.model = static_cast<int>(random() % models.size());
        const float z = -2.0f - 60.0f * unit(random);
        const Matrix4 place =
            Matrix4::Translation((unit(random) - 0.5f) * -z, (unit(random) - 0.5f) * -z * 0.75f, z);
        const Matrix4 turn = Matrix4::Rotation(unit(random) * 6.2831853f, 'y');
        placement.modelView = Multiply(Multiply(place, turn), Matrix4::UniformScale(0.5f));
        placement.alpha = unit(random) < transparentShare ? 0.5f : 1.0f;
        placement.scaleLevel = unit(random) < upperLevelShare ? 1 : 0;
        scene.push_back(placement);
        added += static_cast<std::uint32_t>(models[placement.model]->Meshes().size());
    }
    return scene;
}

void Fill(GraphicsFrame& frame, const std::vector<Placement>& scene,
          const std::vector<std::unique_ptr<Model>>& models) {
    for (const Placement& p : scene) {
        DrawModel(models[p.model].get(), frame, p.modelView, p.alpha, p.scaleLevel, false);
    }
}

struct ByDrawOrder {
    bool operator()(const DrawItem* a, const DrawItem* b) const { return DrawOrder(*a, *b); }
};

void MeasureFillAndOrder(int repeats, std::uint32_t items) {
    std::vector<Material> materials(5);
    for (std::size_t i = 0; i < materials.size(); ++i) {
        materials[i].diffuse = {0.2f * float(i), 0.5f, 1.0f - 0.2f * float(i)};
    }
    materials[4].dissolve = 0.6f;
    std::vector<std::unique_ptr<Model>> models;
    for (int m = 0; m < modelCount; ++m) {
        models.push_back(
            Cube({&materials[m % 5], &materials[(m + 1) % 5], &materials[(m + 3) % 5]}));
    }
    const auto scene = Scene(items, models);

    double bestFill = 1e9, bestOrder = 1e9, bestSet = 1e9, bestRender = 1e9;
    std::uint64_t fillAllocations = 0;
    std::uint32_t itemCount = 0;
    OffscreenContext context(viewWidth, viewHeight);
    FrameRenderer renderer;
    const Matrix4 projection =
        Matrix4::Perspective(60.0f, float(viewWidth) / viewHeight, 0.1f, 100.0f);
    for (int r = 0; r < repeats; ++r) {
        GraphicsFrame frame(GraphicsFrame::explorerCapacities.matrices,
                            GraphicsFrame::explorerCapacities.items);
        const std::uint64_t before = allocations;
        auto start = Clock::now();
        Fill(frame, scene, models);
        bestFill = std::min(bestFill, Seconds(start));
        fillAllocations = allocations - before;
        start = Clock::now();
        const auto ordered = frame.OrderedItems();
        bestOrder = std::min(bestOrder, Seconds(start));
        itemCount = frame.ItemCount();

        start = Clock::now();
        {
            std::set<const DrawItem*, ByDrawOrder> drawOrder;
            for (const DrawItem* item : ordered) {
                drawOrder.insert(item);
            }
        }
        bestSet = std::min(bestSet, Seconds(start));

        start = Clock::now();
        renderer.Render(frame, projection);
        context.Pixel(0, 0);  // waits until the renderer has finished
        bestRender = std::min(bestRender, Seconds(start));
    }

    const double perItem = 1e9 / itemCount;
    std::printf("renderer: %s, %dx%d, %u items in %zu instances, best of %d\n",
                context.Renderer().c_str(), viewWidth, viewHeight, itemCount, scene.size(),
                repeats);
    std::printf("fill:                  %8.1f ns per item (%llu allocations while filling)\n",
                bestFill * perItem, static_cast<unsigned long long>(fillAllocations));
    std::printf("order:                 %8.1f ns per item\n", bestOrder * perItem);
    std::printf("fill + order:          %8.1f ns per item\n", (bestFill + bestOrder) * perItem);
    std::printf("ordered-set insertion: %8.1f ns per item\n", bestSet * perItem);
    std::printf("render:                %8.1f ns per item\n", bestRender * perItem);
    std::printf("ratio of ordered-set insertion to fill + order: %.2f\n",
                bestSet / (bestFill + bestOrder));
}

// The limit case: every triangle of a frame transformed into eye space on the CPU, lit there
// with the frame's light, and drawn from one buffer with one call.
class OneDraw {
public:
    OneDraw() {
        std::string problem;
        program = LinkShaderProgram(vertexSource, fragmentSource, problem);
        if (program == 0) {
            throw std::runtime_error("the limit case cannot draw: " + problem);
        }
        projectionAt = glGetUniformLocation(program, "projection");
        glGenVertexArrays(1, &vertexArray);
        glGenBuffers(1, &buffer);
        glGenBuffers(1, &indexBuffer);
    }
    ~OneDraw() {
        glDeleteBuffers(1, &indexBuffer);
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteProgram(program);
    }
    OneDraw(const OneDraw&) = delete;
    OneDraw& operator=(const OneDraw&) = delete;

    // Transforms and lights the vertices of the frame's meshes into one buffer, and their
    // triangles into one index list; returns the triangles.
    std::size_t Prepare(GraphicsFrame& frame) {
        std::vector<Corner> corners;
        std::vector<std::uint32_t> indices;
        const Vector4 light = Normalize4(frame.Light());
        for (const DrawItem* item : frame.OrderedItems()) {
            if (item->kind != DrawItem::meshKind || item->mesh == nullptr || item->asLines) {
                continue;
            }
            auto cached = indexedMeshes.find(item->mesh);
            if (cached == indexedMeshes.end()) {
                cached = indexedMeshes.emplace(item->mesh, IndexCorners(*item->mesh)).first;
            }
            const IndexedMesh& mesh = cached->second;
            const auto first = static_cast<std::uint32_t>(corners.size());
            for (std::uint32_t index : mesh.indices) {
                indices.push_back(first + index);
            }
            const float* e = frame.GetMatrix(item->matrixIndex).Data();
            for (const IndexedMesh::Vertex& vertex : mesh.vertices) {
                corners.push_back(Light(vertex, e, light, item->material));
            }
        }
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(Corner)),
                     corners.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Corner), nullptr);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Corner),
                              reinterpret_cast<const void*>(offsetof(Corner, colour)));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        indexCount = indices.size();
        return indexCount / 3;
    }

    void Draw(const GraphicsFrame& frame, const Matrix4& projection) {
        const auto& clear = frame.ClearColour();
        glClearColor(clear[0], clear[1], clear[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glUseProgram(program);
        glUniformMatrix4fv(projectionAt, 1, GL_FALSE, projection.Data());
        glBindVertexArray(vertexArray);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
        glUseProgram(0);
    }

private:
    struct Corner {
        float position[3];
        std::uint8_t colour[4];
    };

    // The vertex in eye space with its diffuse and ambient light, as one directional light
    // gives it.
    static Corner Light(const IndexedMesh::Vertex& vertex, const float* e, const Vector4& light,
                        const ModelMaterial* material) {
        const auto& v = vertex.position;
        const auto& n = vertex.normal;
        Corner corner;
        for (int r = 0; r < 3; ++r) {
            corner.position[r] = e[r] * v[0] + e[4 + r] * v[1] + e[8 + r] * v[2] + e[12 + r];
        }
        const float nx = e[0] * n[0] + e[4] * n[1] + e[8] * n[2];
        const float ny = e[1] * n[0] + e[5] * n[1] + e[9] * n[2];
        const float nz = e[2] * n[0] + e[6] * n[1] + e[10] * n[2];
        const float length = std::max(std::sqrt(nx * nx + ny * ny + nz * nz), 1e-20f);
        const float lit = std::max(0.0f, (nx * light.x + ny * light.y + nz * light.z) / length);
        for (int k = 0; k < 3; ++k) {
            const float ambient = material != nullptr ? material->ambient[k] : 0.2f;
            const float diffuse = material != nullptr ? material->diffuse[k] : 0.8f;
            const float value = std::min(1.0f, 0.5f * ambient + 0.9f * lit * diffuse);
            corner.colour[k] = static_cast<std::uint8_t>(value * 255.0f + 0.5f);
        }
        corner.colour[3] = 255;
        return corner;
    }
    static constexpr const char* vertexSource = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
uniform mat4 projection;
out vec4 shade;
void main() {
    gl_Position = projection * vec4(position, 1.0);
    shade = colour;
})";
    static constexpr const char* fragmentSource = R"(#version 330 core
in vec4 shade;
out vec4 fragment;
void main() {
    fragment = shade;
})";

    GLuint program = 0;
    GLint projectionAt = -1;
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    GLuint indexBuffer = 0;
    std::size_t indexCount = 0;
    std::unordered_map<const Model::Mesh*, IndexedMesh> indexedMeshes;
};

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
    double oneDrawSeconds = 0;
    double culledRendererSeconds = 0;
};

// Draws each recorded frame of the world, and the same frame culled, `repeats` times through
// each, keeping each frame's best time, and prints the world's lines.
WorldFigures DrawWorld(const std::filesystem::path& world, ResourceManager& resources,
                       int frameCount, int repeats, OffscreenContext& context,
                       ItemVisibility& visibility) {
    constexpr int firstKept = 60;
    constexpr int keepEvery = 15;
    // The classic look, which the item-by-item drawing it is compared with reproduces.
    ExampleFrames recorded(world, resources, firstKept + keepEvery * frameCount, firstKept,
                           keepEvery, Look{Look::Style::Classic, Look::Output::Window});
    FrameRenderer renderer;
    OneDraw oneDraw;
    OcclusionCulling culling;
    WorldFigures figures;
    CullingFigures cullingFigures;
    double issueSeconds = 0;
    double items = 0, drawCalls = 0, triangles = 0;
    for (const ExampleFrames::Recorded& kept : recorded.Frames()) {
        GraphicsFrame& frame = *kept.frame;
        triangles += static_cast<double>(oneDraw.Prepare(frame));
        const auto culled =
            CulledCopy(frame, kept.projection, repeats, culling, visibility, cullingFigures);
        // The first drawing uploads the frame's meshes; later frames of a flight find them.
        renderer.Render(frame, kept.projection);
        context.Pixel(0, 0);
        double bestRender = 1e9, bestIssue = 1e9, bestOne = 1e9, bestCulled = 1e9;
        for (int r = 0; r < repeats; ++r) {
            // The culled frame first: the draw calls counted are the whole frame's.
            auto start = Clock::now();
            renderer.Render(*culled, kept.projection);
            context.Pixel(0, 0);
            bestCulled = std::min(bestCulled, Seconds(start));
            start = Clock::now();
            renderer.Render(frame, kept.projection);
            bestIssue = std::min(bestIssue, Seconds(start));
            context.Pixel(0, 0);  // waits until the drawing is finished
            bestRender = std::min(bestRender, Seconds(start));
            start = Clock::now();
            oneDraw.Draw(frame, kept.projection);
            context.Pixel(0, 0);
            bestOne = std::min(bestOne, Seconds(start));
        }
        figures.rendererSeconds += bestRender;
        figures.oneDrawSeconds += bestOne;
        figures.culledRendererSeconds += bestCulled;
        issueSeconds += bestIssue;
        items += frame.ItemCount();
        drawCalls += static_cast<double>(renderer.DrawCalls());
    }
    const double frames = static_cast<double>(std::max<std::size_t>(recorded.Frames().size(), 1));
    std::printf(
        "%s: %zu frames; per frame %.0f items, %.0f triangles, %.0f draw calls; "
        "renderer %.1f ms (issuing %.0f ns per item), one draw %.1f ms; ratio %.2f\n",
        world.filename().string().c_str(), recorded.Frames().size(), items / frames,
        triangles / frames, drawCalls / frames, 1e3 * figures.rendererSeconds / frames,
        items > 0 ? 1e9 * issueSeconds / items : 0.0, 1e3 * figures.oneDrawSeconds / frames,
        figures.rendererSeconds / std::max(figures.oneDrawSeconds, 1e-12));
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

constexpr std::int64_t fetcherBudget = 10000000;
constexpr std::size_t resourceBudget = 100000000;

}  // namespace

int main(int argc, char** argv) {
    int repeats = 3;
    int frameCount = 8;
    std::uint32_t items = GraphicsFrame::explorerCapacities.items;
    std::vector<std::filesystem::path> worlds;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeats") == 0 && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--items") == 0 && i + 1 < argc) {
            items = static_cast<std::uint32_t>(std::max(1, std::atoi(argv[++i])));
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frameCount = std::max(1, std::atoi(argv[++i]));
        } else {
            worlds.push_back(argv[i]);
        }
    }
    if (worlds.empty()) {
        worlds = ExampleWorlds();
    }
    MeasureFillAndOrder(repeats, items);

    OffscreenContext context(ExampleFrames::width, ExampleFrames::height);
    std::printf("recorded frames of the example worlds at %dx%d, best of %d per frame\n",
                ExampleFrames::width, ExampleFrames::height, repeats);
    FileFetcher fetcher(fetcherBudget);
    ResourceManager resources(&StandardAllocator::Instance(), resourceBudget, fetcher);
    ItemVisibility visibility(ExampleFrames::width, ExampleFrames::height);
    WorldFigures all;
    for (const auto& world : worlds) {
        const WorldFigures figures =
            DrawWorld(world, resources, frameCount, repeats, context, visibility);
        all.rendererSeconds += figures.rendererSeconds;
        all.oneDrawSeconds += figures.oneDrawSeconds;
        all.culledRendererSeconds += figures.culledRendererSeconds;
    }
    std::printf("renderer's time with culling over without: %.2f\n",
                all.culledRendererSeconds / std::max(all.rendererSeconds, 1e-12));
    std::printf("ratio to one draw: %.2f\n",
                all.rendererSeconds / std::max(all.oneDrawSeconds, 1e-12));
    return 0;
}
