#include "explorer/ExportMode.h"

#include "exploration/Vantorel.h"
#include "explorer/ModelArrival.h"
#include "models/ModelFromObjFactory.h"
#include "platform/KeyboardInput.h"
#include "platform/MouseInput.h"
#include "rendering/RenderSurface.h"
#include "rendering/RenderThread.h"
#include "resources/ResourceHandle.h"
#include "tests/support/SourceFolders.h"
#include "tests/world/ModelFixture.h"
#include "tests/world/ScratchFolder.h"
#include "world/WorldSource.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <chrono>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

// A render thread's surface without a context: frames are passed through undrawn, and what
// waits on them (an export's visit) is served as in a window.
class SurfaceWithoutContext : public RenderSurface {
public:
    bool MakeCurrent() override { return false; }
    void ReleaseCurrent() override {}
    void Present() override {}
};

// Three times the triangles of every mesh of the world's models: the index counts of meshes
// exported whole.
std::set<std::size_t> WholeMeshIndexCounts(WorldSource& source, ResourceManager* resources) {
    std::set<std::size_t> counts;
    for (const std::filesystem::path& path : source.FilesRead().models) {
        const ResourceHandle<Model> model(resources, path.string());
        EXPECT_NE(model.Get(), nullptr) << path;
        if (model.Get() != nullptr) {
            for (const Model::Mesh& mesh : model.Get()->Meshes()) {
                counts.insert(3 * mesh.triangles.size());
            }
        }
    }
    return counts;
}

// Pressed while every model is held back, the export key waits for the models instead of
// writing an empty world, while the frames go on; what it writes once they are in holds them,
// each mesh whole.
TEST(ExportModeTest, AnExportAskedForWhileModelsLoadWaitsAndHoldsEveryModel) {
    const ScratchFolder scratch("tessary-export-mode");
    FetcherHeldBack held(scratch.Path() / "blocker.bin");
    ASSERT_TRUE(held.Holding());
    WorldSource source(ExampleWorldsFolder() / "self-similar.tsy", held.Resources(),
                       WorldSource::Models::Requested);
    SurfaceWithoutContext surface;
    RenderThread frames(surface, 1024, 768, RenderThread::Start::Now, 0);
    FrameTapOf<RenderThread> tap(frames);
    KeyboardInput keyboard;
    MouseInput mouse;
    std::ostringstream report;
    std::ostringstream errors;
    ModelArrival arrival;
    arrival.Begin(source, std::chrono::steady_clock::now(), report,
                  [](const std::string& message) { ADD_FAILURE() << message; });
    Vantorel explorer(&source.World(), &frames, &keyboard, &mouse, Vantorel::Clock::Steady(),
                      report, errors);

    std::promise<std::pair<std::string, std::string>> written;
    int lastNumber = 0;
    const bool waits = ExportNextFrame(
        tap, [&arrival](std::function<void(bool)> then) { return arrival.WhenIn(std::move(then)); },
        scratch.Path(), lastNumber, false,
        [&written](const std::string& path, const std::string& error) {
            written.set_value({path, error});
        });
    EXPECT_TRUE(waits);
    EXPECT_EQ(lastNumber, 1);
    std::future<std::pair<std::string, std::string>> done = written.get_future();
    // A frame drawn after the key serves every visit due by then: an export that did not wait
    // would be written with it.
    std::promise<void> drawnAfter;
    tap.VisitFrame(tap.FramesDrawn() + 1,
                   [&drawnAfter](const GraphicsFrame&, const Matrix4&) { drawnAfter.set_value(); });
    ASSERT_EQ(drawnAfter.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "written before the models were let through";

    held.Release();
    ASSERT_EQ(done.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    const auto [path, error] = done.get();
    EXPECT_EQ(error, "");
    EXPECT_EQ(path, (scratch.Path() / "vantorel-export-1.glb").string());

    tinygltf::TinyGLTF reader;
    tinygltf::Model file;
    std::string readError;
    std::string warning;
    ASSERT_TRUE(reader.LoadBinaryFromFile(&file, &readError, &warning, path)) << readError;
    std::size_t placed = 0;
    for (const tinygltf::Node& node : file.nodes) {
        placed += node.mesh >= 0 ? 1 : 0;
    }
    EXPECT_GT(placed, 0u) << "the export holds no model";
    const std::set<std::size_t> whole = WholeMeshIndexCounts(source, held.Resources());
    for (const tinygltf::Mesh& mesh : file.meshes) {
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            ASSERT_GE(primitive.indices, 0) << mesh.name;
            EXPECT_TRUE(whole.contains(file.accessors.at(primitive.indices).count)) << mesh.name;
        }
    }
    EXPECT_EQ(errors.str(), "");
}

}  // namespace
