#include "exploration/Flight.h"

#include "exploration/Controls.h"
#include "tests/exploration/RecordingGraphicsContext.h"
#include "tests/exploration/ScriptedFlight.h"
#include "tests/world/ExampleWorlds.h"
#include "world/ToolWorldDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr float FrameSeconds = 0.1f;

// In, out, sideways and turning: each phase holds some keys and moves the mouse every frame.
constexpr FlightPhase Phases[] = {
    {120, KeyboardInput::W, {0, 0}}, {60, KeyboardInput::W, {8, 3}},
    {80, KeyboardInput::D, {-5, 0}}, {60, KeyboardInput::A, {0, -6}},
    {100, KeyboardInput::S, {2, 2}}, {80, KeyboardInput::W, {-3, 7}},
};

float Length(const Vector4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
}

TEST(ExampleFlightTest, ScriptedFlightOverTheExampleWorldsStaysNearItsCameraNode) {
    const std::vector<std::filesystem::path> worlds = ExampleWorlds();
    ASSERT_FALSE(worlds.empty());
    for (const std::filesystem::path& file : worlds) {
        SCOPED_TRACE(file.filename().string());
        const std::unique_ptr<ToolWorldDefinition> world = LoadWorld(file);
        RecordingGraphicsContext graphics;
        Controls controls;
        Flight flight(&world->World());
        for (int frame = 0; frame < 500; ++frame) {
            PlayScript(Phases, frame, controls);
            ASSERT_NO_THROW(flight.Advance(FrameSeconds, controls, graphics)) << "frame " << frame;

            const Vector4& position = flight.GetCamera().position;
            const float distance =
                std::hypot(position.x - 0.5f, position.y - 0.5f, position.z - 0.5f);
            // The camera node is the smallest instance whose enlarged bounding sphere holds the
            // eye (1.3 times the squared half-diagonal of the unit cube: a distance below 1).
            ASSERT_LT(distance, 1.0f) << "frame " << frame;
            ASSERT_NEAR(Length(flight.Light()), 1.0f, 1e-5f) << "frame " << frame;
            ASSERT_GT(flight.Speed(), 0.0f);
            ASSERT_LE(flight.Speed(), 1.0f);

            const InstanceTree& tree = flight.Tree();
            const NodeBuffer& buffer = tree.CurrentBuffer();
            ASSERT_TRUE(buffer.general.Contains(tree.CameraNode()) ||
                        buffer.path.Contains(tree.CameraNode()))
                << "frame " << frame;
            ASSERT_LE(buffer.general.Used(), buffer.general.Capacity());
            ASSERT_LE(buffer.path.Used(), buffer.path.Capacity());
        }
    }
}

}  // namespace
