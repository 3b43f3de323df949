// frame-fill-order [--repeats N] [--items N]: fills a frame of the explorer's size with a
// realistic mix of model instances, orders it, and draws it on the software renderer, printing
// the time per item of each step and, side by side in the same run, the time of ordering the
// same items by inserting them into an ordered set, one heap node per item. The last line is
// the ordered set's time over filling and ordering the frame.
#include "math/Matrix.h"
#include "models/Model.h"
#include "models/ModelFromObjFactory.h"
#include "models/OBJFile.h"
#include "rendering/DrawModel.h"
#include "rendering/DrawOrder.h"
#include "rendering/FrameRenderer.h"
#include "rendering/GraphicsFrame.h"
#include "tests/support/OffscreenContext.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <vector>

namespace {

// Constant-initialised, so allocations made while other globals are still being constructed are
// already counted; atomic, because any thread may allocate.
std::atomic<std::uint64_t> allocations{0};

}  // namespace

// Counts every allocation of the program, to show that filling a frame makes none per item.
void* operator new(std::size_t size) {
    ++allocations;
    // malloc(0) may return null without having failed, which would be taken for running out of
    // memory, so a request for no bytes asks for one.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

// Memory from the operator new above comes from malloc, so both forms of delete have to hand it to
// free.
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
        // The bits of i are the corner's x, y and z: corner 5 is (1, 0, 1).
        object.vertices.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    }
    // Each face lists its corners counterclockwise as seen from outside the cube; reversing a row
    // would turn that face inward.
    const std::int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (int f = 0; f < 6; ++f) {
        OBJFile::Face face;
        face.vertexCount = 4;
        std::copy(std::begin(faces[f]), std::end(faces[f]), face.vertexIndex.begin());
        // With three materials, faces 0 and 3 share the first, 1 and 4 the second, 2 and 5 the
        // third. An empty list would divide by zero here.
        face.material = materials[static_cast<std::size_t>(f) % materials.size()];
        object.faces.push_back(face);
    }
    return std::make_unique<Model>(ModelFromObjFactory::ModelOf(object));
}

// `model` is an index, so Scene and Fill must be given the same vector of models.
struct Placement {
    int model;
    Matrix4 modelView;
    float alpha;
    int scaleLevel;
};

// Places random instances until their meshes number at least `items`; the last instance may
// overshoot, as four cubes of three meshes do for 10 items. Models without meshes would keep the
// loop running for ever. The fixed seed repeats the scene from run to run, and adding or
// reordering a draw from `random` changes everything after it.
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
        // The sideways spread grows with the distance, so near and far instances cover the same
        // part of the picture: at z = -20, x lies within 10 and y within 7.5 of the axis.
        const Matrix4 place =
            Matrix4::Translation((unit(random) - 0.5f) * -z, (unit(random) - 0.5f) * -z * 0.75f, z);
        const Matrix4 turn = Matrix4::Rotation(unit(random) * 6.2831853f, 'y');
        // The cube is halved, then turned, then moved; turning after the move would swing it
        // around the eye instead.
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

// Compares the items, not their addresses. The set keeps just one of two items if neither comes
// before the other.
struct ByDrawOrder {
    bool operator()(const DrawItem* a, const DrawItem* b) const { return DrawOrder(*a, *b); }
};

// Each step keeps its own best time, so the figures printed together may stem from different
// repeats. `repeats` must be at least 1, or itemCount stays 0 and the time per item has no
// meaning.
void MeasureFillAndOrder(int repeats, std::uint32_t items) {
    std::vector<Material> materials(5);
    for (std::size_t i = 0; i < materials.size(); ++i) {
        materials[i].diffuse = {0.2f * float(i), 0.5f, 1.0f - 0.2f * float(i)};
    }
    materials[4].dissolve = 0.6f;
    std::vector<std::unique_ptr<Model>> models;
    for (int m = 0; m < modelCount; ++m) {
        // The offsets 0, 1 and 3 give each cube three different materials: cube 1 takes 1, 2 and
        // 4. Cubes 1, 3 and 4 contain the material with the lowered dissolve, and cube 5 repeats
        // the mix of cube 0.
        models.push_back(
            Cube({&materials[m % 5], &materials[(m + 1) % 5], &materials[(m + 3) % 5]}));
    }
    const auto scene = Scene(items, models);

    double bestFill = 1e9, bestOrder = 1e9, bestSet = 1e9, bestRender = 1e9;
    std::uint64_t fillAllocations = 0;
    std::uint32_t itemCount = 0;
    // Declared before the renderer, so that it is destroyed after it.
    OffscreenContext context(viewWidth, viewHeight);
    FrameRenderer renderer;
    const Matrix4 projection =
        Matrix4::Perspective(60.0f, float(viewWidth) / viewHeight, 0.1f, 100.0f);
    for (int r = 0; r < repeats; ++r) {
        // Every repeat fills a new frame, built before the counter and the clock are read, so its
        // own set-up counts towards neither.
        GraphicsFrame frame(GraphicsFrame::explorerCapacities.matrices,
                            GraphicsFrame::explorerCapacities.items);
        const std::uint64_t before = allocations;
        auto start = Clock::now();
        Fill(frame, scene, models);
        bestFill = std::min(bestFill, Seconds(start));
        // Overwritten by each repeat, so the count printed is the last one's, for the whole fill
        // and not per item.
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

    // Turns seconds into nanoseconds per item: 0.005 s over 50,000 items is 100 ns.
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

}  // namespace

int main(int argc, char** argv) {
    int repeats = 3;
    std::uint32_t items = GraphicsFrame::explorerCapacities.items;
    // Arguments are read as pairs of name and value; an unknown pair is skipped, and so is a last
    // name without a value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--repeats") == 0) {
            repeats = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--items") == 0) {
            // atoi gives 0 for text that is no number. Raising to 1 before the cast also keeps a
            // negative value from becoming a huge unsigned one.
            items = static_cast<std::uint32_t>(std::max(1, std::atoi(argv[i + 1])));
        }
    }
    MeasureFillAndOrder(repeats, items);
    return 0;
}
