// Flies the explorer core over the example worlds with their models loaded and compares what
// every frame holds (each item's mesh, alpha, level and flags, and its matrix, in the order the
// items were added) with digests recorded from the explorer before its frame building was made
// faster. Changes that only make building cheaper must leave every frame as it was.

#include "exploration/Controls.h"
#include "exploration/Flight.h"
#include "foundation/Fnv1a.h"
#include "foundation/StandardAllocator.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/exploration/ScriptedFlight.h"
#include "tests/support/ExampleWorlds.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "world/ToolWorldDefinition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr float FrameSeconds = 0.05f;
constexpr int Frames = 90;
constexpr int CheckpointEvery = 10;
constexpr std::int64_t FetcherBudget = 10000000;
constexpr std::size_t ResourceBudget = 100000000;

// Into the detail, turning, sideways and back out; the mouse moves every frame.
constexpr FlightPhase Phases[] = {
    {30, KeyboardInput::W, {0, 0}},  {20, KeyboardInput::W, {9, 4}},
    {15, KeyboardInput::D, {-6, 0}}, {10, KeyboardInput::A, {0, -7}},
    {15, KeyboardInput::S, {3, 2}},
};

// Meshes are named by the position of their symbol in the world and their own position in the
// symbol's model, which, unlike their addresses, are the same in every run.
std::map<const Model::Mesh*, std::uint32_t> MeshNames(const ToolWorldDefinition& world) {
    std::map<const Model::Mesh*, std::uint32_t> names;
    std::uint32_t symbolIndex = 0;
    for (const auto& symbol : world.Symbols()) {
        const ToolSymbol::ModelInfo* info = symbol->GetModelInfo();
        const Model* model = info != nullptr ? info->model.Get() : nullptr;
        if (model != nullptr) {
            std::uint32_t meshIndex = 0;
            for (const Model::Mesh& mesh : model->Meshes()) {
                names[&mesh] = symbolIndex << 16 | meshIndex++;
            }
        }
        ++symbolIndex;
    }
    return names;
}

void AddFrame(GraphicsFrame& frame, const std::map<const Model::Mesh*, std::uint32_t>& meshNames,
              Fnv1a& digest) {
    EXPECT_EQ(frame.DroppedItems(), 0u);
    digest.AddValue(frame.ItemCount());
    digest.AddValue(frame.MatrixCount());
    digest.AddValue(frame.DroppedItems());
    digest.AddValue(frame.DroppedMatrices());
    for (float component : {frame.Light().x, frame.Light().y, frame.Light().z, frame.Light().w}) {
        digest.AddValue(component);
    }
    for (std::uint32_t i = 0; i < frame.ItemCount(); ++i) {
        const DrawItem& item = frame.GetItem(i);
        const auto name = meshNames.find(item.mesh);
        ASSERT_NE(name, meshNames.end()) << "item " << i << " draws a mesh of no symbol";
        digest.AddValue(name->second);
        digest.AddValue(static_cast<std::uint32_t>(item.kind));
        digest.AddValue(item.alpha);
        digest.AddValue(static_cast<std::uint32_t>(item.scaleLevel));
        digest.AddValue(std::uint32_t{item.asLines} << 1 | std::uint32_t{item.lighting});
        digest.AddValue(item.matrixIndex);
        const Matrix4& matrix = frame.GetMatrix(item.matrixIndex);
        for (int e = 0; e < 16; ++e) {
            digest.AddValue(matrix[e]);
        }
    }
}

// The drawing order follows from the items alone: every neighbour in it is in DrawOrder.
void ExpectDrawOrder(GraphicsFrame& frame) {
    const auto ordered = frame.OrderedItems();
    ASSERT_EQ(ordered.size(), frame.ItemCount());
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        ASSERT_FALSE(DrawOrder(*ordered[i], *ordered[i - 1])) << "at " << i;
    }
}

struct Recorded {
    std::vector<std::uint64_t> checkpoints;
    std::uint64_t itemsInTotal = 0;
};

Recorded Fly(const std::string& worldFile, int frames) {
    FileFetcher fetcher(FetcherBudget);
    ResourceManager resources(&StandardAllocator::Instance(), ResourceBudget, fetcher);
    ToolWorldDefinition world(&resources, ExampleWorldsFolder() / worldFile);
    const auto meshNames = MeshNames(world);

    Recorded recorded;
    Fnv1a digest;
    RecordingGraphicsContext graphics([&](GraphicsFrame& frame) {
        AddFrame(frame, meshNames, digest);
        ExpectDrawOrder(frame);
        recorded.itemsInTotal += frame.ItemCount();
    });
    Controls controls;
    {
        Flight flight(&world.World());
        // The digests are of the frames as the tree builds them, before what is hidden is left
        // out: the culling has tests of its own.
        flight.SetOcclusionCulling(false);
        for (int frame = 0; frame < frames; ++frame) {
            PlayScript(Phases, frame, controls);
            flight.Advance(FrameSeconds, controls, graphics);
            if ((frame + 1) % CheckpointEvery == 0) {
                recorded.checkpoints.push_back(digest.Value());
            }
        }
    }
    return recorded;
}

std::string Listed(const std::vector<std::uint64_t>& values) {
    std::string text;
    for (std::uint64_t value : values) {
        text += std::to_string(value) + "u, ";
    }
    return text;
}

struct ExpectedFlight {
    const char* world;
    std::vector<std::uint64_t> checkpoints;
};

// Recorded with frames large enough to hold everything; a digest every ten frames.
TEST(FrameContentsTest, ScriptedFlightsBuildTheRecordedFrames) {
    const ExpectedFlight flights[] = {
        {"sponge.tsy",
         {17105341881457185867u, 15116732094323217735u, 744377867079906986u, 1760787764990062188u,
          11185388113650427334u, 5713690099107021079u, 9457980445247031877u, 16849061189835909743u,
          13800515162941017720u}},
        {"self-similar.tsy",
         {4353679487185087305u, 1780559350584231872u, 10731435181151566842u, 5920285170255345545u,
          1776698830651292071u, 9044393131299144413u, 9306035555347470557u, 11894392888825646214u,
          2154469529526090824u}},
        {"fades.tsy",
         {6489636961164066321u, 13903147651668366831u, 2654604733040935227u, 12762397722507004573u,
          4762107244157082782u, 17959504715864595658u, 18151946177662331644u, 8708887845930982225u,
          17844777830501711032u}},
        {"surroundings.tsy",
         {4042805040104241063u, 17361712088546061347u, 6919527799171307081u, 15629202569863422371u,
          1157837642507941584u, 1133849933660315578u, 4040263231773393348u, 8978635911113939374u,
          5110872465518960343u}},
    };
    for (const ExpectedFlight& expected : flights) {
        SCOPED_TRACE(expected.world);
        const Recorded recorded = Fly(expected.world, Frames);
        EXPECT_GT(recorded.itemsInTotal, 0u);
        EXPECT_EQ(recorded.checkpoints, expected.checkpoints)
            << "recorded: " << Listed(recorded.checkpoints);
    }
}

}  // namespace
