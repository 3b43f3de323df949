/*
 * Flies a small random world twice, once recording the steps and once replaying them, and demands
 * the same contents for every frame. FlightRecorder and FlightReplay plug into the same place:
 * each is asked for the next step before the flight advances, the recorder noting the live step
 * and the replay putting the recorded one in its place. FlightFile parses the recorded text in
 * between, so the second flight takes its seed and steps from there. The first test drives Flight
 * directly and also compares cameras; the second goes through Vantorel and its frame loop.
 */
#include "exploration/Flight.h"
#include "exploration/FlightFile.h"
#include "exploration/FlightRecorder.h"
#include "exploration/FlightReplay.h"
#include "exploration/Vantorel.h"

#include "rendering/GraphicsFrame.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "world/WorldDefinition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The mesh is compared by address, which works because both flights use the same fixture and so
// the same meshes. The matrix is a copy, so it stays valid after the frame has gone.
struct ItemContents {
    Matrix4 modelView;
    const Model::Mesh* mesh;
    float alpha;
    std::int32_t scaleLevel;

    bool operator==(const ItemContents&) const = default;
};

// What a frame holds, item by item, in drawing order.
struct FrameContents {
    Vector4 light;
    std::vector<Matrix4> matrices;
    std::vector<ItemContents> items;

    bool operator==(const FrameContents&) const = default;
};

FrameContents ContentsOf(GraphicsFrame& frame) {
    FrameContents contents{frame.Light(), {}, {}};
    for (std::uint32_t i = 0; i < frame.MatrixCount(); ++i) {
        contents.matrices.push_back(frame.GetMatrix(i));
    }
    for (const DrawItem* item : frame.OrderedItems()) {
        contents.items.push_back(
            {frame.GetMatrix(item->matrixIndex), item->mesh, item->alpha, item->scaleLevel});
    }
    return contents;
}

// Two symbols that contain each other in several ways, so that both the detail below the viewer
// and the ancestors invented above it depend on the random choice of productions.
class FlightRecordingTest : public testing::Test {
protected:
    FlightRecordingTest() {
        Symbol* a = NewSymbol(0.05f, 0);
        Symbol* b = NewSymbol(0.08f, 1);
        std::vector<std::pair<Matrix4, Symbol*>> octants;
        // The three bits of i choose the half along x, y and z: i = 5 is binary 101, so that child
        // sits at (0.5, 0, 0.5) and is the only b.
        for (int i = 0; i < 8; ++i) {
            octants.push_back({Placed(0.5f * (i & 1), 0.5f * ((i >> 1) & 1), 0.5f * (i >> 2), 0.5f),
                               i == 5 ? b : a});
        }
        NewProduction(a, FadeInAndOut, octants);
        NewProduction(a, FadeIn,
                      {{Placed(0.25f, 0.25f, 0.25f, 0.5f), b},
                       {Placed(0.0f, 0.0f, 0.0f, 0.4f), a},
                       {Placed(0.6f, 0.6f, 0.6f, 0.4f), a}});
        NewProduction(b, FadeOut,
                      {{Placed(0.25f, 0.0f, 0.25f, 0.5f), a}, {Placed(0.5f, 0.5f, 0.5f, 0.5f), b}});
    }

    // Scales first and then moves, so the unit cube ends up between (x, y, z) and that corner plus
    // scale on each axis: 0.25 with scale 0.5 covers 0.25 to 0.75.
    static Matrix4 Placed(float x, float y, float z, float scale) {
        return Multiply(Matrix4::Translation(x, y, z), Matrix4::UniformScale(scale));
    }

    Symbol* NewSymbol(float threshold, int mesh) {
        Symbol* symbol = world.AddSymbol(std::make_unique<Symbol>());
        symbol->SetThreshold(threshold);
        // Captures this, so the symbol may draw only while the fixture and its meshes exist.
        symbol->SetDrawAction([this, mesh](GraphicsFrame* frame, const Matrix4* modelView,
                                           float alpha, int scaleLevel, bool) {
            DrawItem item;
            item.matrixIndex = frame->AddMatrix(*modelView);
            item.mesh = &meshes[mesh];
            item.alpha = alpha;
            item.scaleLevel = scaleLevel;
            frame->AddDrawItem(item);
        });
        return symbol;
    }

    void NewProduction(Symbol* lhs, FadeType fade,
                       const std::vector<std::pair<Matrix4, Symbol*>>& children) {
        auto production = std::make_unique<Production>(lhs, fade);
        for (const auto& [matrix, symbol] : children) {
            production->AddChild(matrix, symbol);
        }
        world.AddProduction(std::move(production));
    }

    WorldDefinition world{nullptr};
    Model::Mesh meshes[2];
};

// Uneven time steps, every key, turns both ways and a change of window size half way.
std::vector<FrameStep> ScriptedSteps() {
    std::vector<FrameStep> steps;
    for (int frame = 0; frame < 160; ++frame) {
        FrameStep step;
        // Seven different steps from 0.05 to 0.128 in turn, so a replay with a fixed step would
        // drift away.
        step.dt = 0.05f + 0.013f * static_cast<float>(frame % 7);
        step.input.forward = frame < 100 || frame >= 140;
        step.input.backward = frame >= 100 && frame < 110;
        step.input.left = frame % 40 < 10;
        step.input.right = frame % 50 >= 40;
        // Does not cancel out: 30 frames add 10 * 9 - 20 * 4 = 10 to the x movement.
        step.input.mouseX = frame % 30 < 10 ? 9 : -4;
        step.input.mouseY = frame % 20 < 5 ? -7 : 2;
        step.width = frame < 80 ? 1024 : 1280;
        step.height = frame < 80 ? 768 : 1024;
        steps.push_back(step);
    }
    return steps;
}

struct FlownFrame {
    Matrix4 cameraToNode;
    FrameContents contents;
    int ancestors;
};

int AncestorCount(const InstanceTree& tree) {
    int count = 0;
    // Walks from the camera's node up to the node without a parent; a camera in the top node gives
    // 0.
    for (const InstanceNode* node = tree.CameraNode(); node->parent != nullptr;
         node = node->parent) {
        ++count;
    }
    return count;
}

// Flies `steps` through the core, each step offered to `source` first as a live one is.
std::vector<FlownFrame> Fly(WorldDefinition& world, unsigned seed, FrameSteps& source,
                            std::vector<FrameStep> liveSteps) {
    std::vector<FlownFrame> flown;
    FrameContents contents;
    // The callback overwrites contents for each frame, and the loop reads it right after Advance,
    // so each entry gets the frame just built.
    RecordingGraphicsContext graphics([&](GraphicsFrame& frame) { contents = ContentsOf(frame); });
    Flight flight(&world, 200000, seed);
    // Taken by value, since Next may replace the step: the replay fills in the recorded one and
    // returns false once there are none left, which ends the flight.
    for (FrameStep step : liveSteps) {
        if (!source.Next(step)) {
            break;
        }
        flight.Advance(step, graphics);
        flown.push_back(
            {flight.GetCamera().CameraToNode(), contents, AncestorCount(flight.Tree())});
    }
    return flown;
}

TEST_F(FlightRecordingTest, ReplayedFlightRepeatsCameraAndFrameContentsFrameForFrame) {
    constexpr unsigned seed = 11;
    std::ostringstream text;
    // The seed goes into the header here and separately into the flight below; both must be the
    // same for the replay to start alike.
    FlightRecorder recorder(text, "flight.txt", seed, "test world", 0x1234);
    const std::vector<FlownFrame> recorded = Fly(world, seed, recorder, ScriptedSteps());

    // The flight went through invented ancestors (the start had none) and the origin moved
    // from instance to instance.
    int deepest = 0;
    int changes = 0;
    for (std::size_t i = 1; i < recorded.size(); ++i) {
        deepest = std::max(deepest, recorded[i].ancestors);
        // Adds 1 when the camera's depth differs from the frame before; a move to a sibling keeps
        // the depth and is not counted.
        changes += recorded[i].ancestors != recorded[i - 1].ancestors;
    }
    EXPECT_GT(deepest, 2);
    EXPECT_GT(changes, 2);

    std::istringstream in(text.str());
    const FlightFile file = FlightFile::Parse(in, "flight.txt");
    EXPECT_EQ(file.seed, seed);
    EXPECT_EQ(file.frames, ScriptedSteps());

    // Random numbers others draw from the C library, and live steps that differ from the
    // recorded ones, change nothing.
    std::srand(99);
    std::rand();
    FlightReplay replay(file.frames);
    // Forty more steps than the 160 recorded, so the flight ends only because the replay runs out.
    std::vector<FrameStep> live(200, FrameStep{0.5f, {true, false, true, false, 500, -500}, 3, 1});
    const std::vector<FlownFrame> replayed = Fly(world, file.seed, replay, live);

    ASSERT_EQ(replayed.size(), recorded.size()) << "the replay ends with the recorded frames";
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        ASSERT_EQ(replayed[i].cameraToNode, recorded[i].cameraToNode) << "frame " << i;
        ASSERT_EQ(replayed[i].ancestors, recorded[i].ancestors) << "frame " << i;
        // Equal contents would prove little if both frames were empty.
        ASSERT_FALSE(recorded[i].contents.items.empty()) << "frame " << i;
        ASSERT_TRUE(replayed[i].contents == recorded[i].contents) << "frame " << i;
    }
}

// The explorer's own frame loop, fed by a clock and by input events from another thread at
// whatever moments they come, records what each frame consumed; the replay repeats it.
TEST_F(FlightRecordingTest, ExplorerReplaysWhatItRecordedAndThenStopsDrawing) {
    std::vector<FrameContents> recorded;
    std::ostringstream text;
    {
        // Shares the inner block with the explorer, which is declared later and so destroyed
        // first; both are gone before the text and the recorded frames are read.
        FlightRecorder recorder(text, "flight.txt", 3, "test world", 0);
        RecordingGraphicsContext graphics(
            [&](GraphicsFrame& frame) { recorded.push_back(ContentsOf(frame)); });
        KeyboardInput keyboard;
        MouseInput mouse;
        // Each reading moves the clock on by 7 ticks, so the time steps depend on how often it is
        // read and not on the machine's speed.
        std::atomic<std::int64_t> ticks = 0;
        std::ostringstream report, errors;
        Vantorel explorer(&world, &graphics, &keyboard, &mouse,
                          {[&] { return ticks.fetch_add(7); }, 100}, report, errors, &recorder, 3);
        for (int burst = 0; burst < 6; ++burst) {
            ASSERT_TRUE(graphics.WaitForFrames(graphics.Frames() + 5));
            // Goes through W down, W up, A down, W up, W down, A up, so A stays held from the
            // third burst to the last.
            keyboard.FireKeyEvent(
                {burst % 3 == 2 ? KeyboardInput::A : KeyboardInput::W, burst % 2 == 0});
            mouse.FireMove({burst * 3 - 7, 5 - burst});
        }
        ASSERT_TRUE(graphics.WaitForFrames(graphics.Frames() + 5));
    }
    std::istringstream in(text.str());
    const FlightFile file = FlightFile::Parse(in, "flight.txt");
    ASSERT_EQ(file.frames.size(), recorded.size()) << "one line per frame handed over";

    std::vector<FrameContents> replayed;
    FlightReplay replay(file.frames);
    RecordingGraphicsContext graphics(
        [&](GraphicsFrame& frame) { replayed.push_back(ContentsOf(frame)); });
    KeyboardInput keyboard;
    MouseInput mouse;
    std::ostringstream report, errors;
    {
        // A real clock this time: the recorded steps must win over whatever it measures.
        Vantorel explorer(&world, &graphics, &keyboard, &mouse, Vantorel::Clock::Steady(), report,
                          errors, &replay, file.seed);
        // Waits for the last recorded frame, so that a frame drawn after it would make the count
        // below too large.
        ASSERT_TRUE(graphics.WaitForFrames(static_cast<int>(recorded.size())));
        // Live input during a replay is not flown.
        keyboard.FireKeyEvent({KeyboardInput::S, true});
        mouse.FireMove({100, 100});
    }
    EXPECT_EQ(errors.str(), "");
    ASSERT_EQ(replayed.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        ASSERT_TRUE(replayed[i] == recorded[i]) << "frame " << i;
    }
}

}  // namespace
