/*
 * Flies a fixed script of key and mouse input through the example worlds, with no window, and
 * checks what the flight leaves behind after a frame. One test looks at the flight's own state:
 * camera position, light, speed and the pools of the instance tree. The other looks at the frames
 * handed to the recording graphics context, whose callback tests the item groups against the
 * meshes they cover. Both build a new Flight and new Controls per world, so no world inherits the
 * pose or held keys of the one before.
 */
#include "exploration/Flight.h"

#include "exploration/Controls.h"
#include "foundation/StandardAllocator.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/exploration/ScriptedFlight.h"
#include "tests/support/ExampleWorlds.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "world/ToolWorldDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Simulated time, not measured time, so the flight does not depend on the machine's speed: 500
// frames make 50 seconds.
constexpr float FrameSeconds = 0.1f;
constexpr std::int64_t fetcherBudget = 10000000;
constexpr std::size_t resourceBudget = 100000000;

// In, out, sideways and turning: each phase holds some keys and moves the mouse every frame.
constexpr FlightPhase Phases[] = {
    {120, KeyboardInput::W, {0, 0}}, {60, KeyboardInput::W, {8, 3}},
    {80, KeyboardInput::D, {-5, 0}}, {60, KeyboardInput::A, {0, -6}},
    {100, KeyboardInput::S, {2, 2}}, {80, KeyboardInput::W, {-3, 7}},
};

// Counts w as well, so a light direction with a stray w misses unit length too.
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
        // The first numbers of the phases add up to 500 (120 + 60 + 80 + 60 + 100 + 80); keep this
        // bound in step when the table changes.
        for (int frame = 0; frame < 500; ++frame) {
            PlayScript(Phases, frame, controls);
            ASSERT_NO_THROW(flight.Advance(FrameSeconds, controls, graphics)) << "frame " << frame;

            const Vector4& position = flight.GetCamera().position;
            // Measured from the centre of the unit cube. Its squared half-diagonal is 3 * 0.25 =
            // 0.75; 1.3 times that is 0.975, whose root is about 0.987, so the bound of 1 leaves
            // little room beyond rounding.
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
            // The node may lie in either pool, but it has to be in the current buffer: a pointer
            // left over from another buffer fails here.
            ASSERT_TRUE(buffer.general.Contains(tree.CameraNode()) ||
                        buffer.path.Contains(tree.CameraNode()))
                << "frame " << frame;
            ASSERT_LE(buffer.general.Used(), buffer.general.Capacity());
            ASSERT_LE(buffer.path.Used(), buffer.path.Capacity());
        }
    }
}

// The culling drops a hidden group's items without looking at them: each must be of the
// group's level and lie within its box, up to the rounding of the matrices that place them.
void ExpectGroupsHoldTheirItems(const GraphicsFrame& frame, std::size_t& grouped) {
    for (std::uint32_t g = 0; g < frame.GroupCount(); ++g) {
        const GraphicsFrame::ItemGroup& group = frame.GetGroup(g);
        ASSERT_LE(group.firstItem, group.endItem);
        ASSERT_LE(group.endItem, frame.ItemCount());
        ASSERT_GT(group.endGroup, g);
        ASSERT_LE(group.endGroup, frame.GroupCount());
        // Nested groups follow their parent directly: a group 0 with endGroup 3 encloses groups 1
        // and 2, and their item ranges must stay inside its own.
        for (std::uint32_t inner = g + 1; inner < group.endGroup; ++inner) {
            ASSERT_GE(frame.GetGroup(inner).firstItem, group.firstItem);
            ASSERT_LE(frame.GetGroup(inner).endItem, group.endItem);
        }
        // An item in nested groups is counted once for each of them, so the sum only tells whether
        // anything was checked.
        grouped += group.endItem - group.firstItem;
        for (std::uint32_t i = group.firstItem; i < group.endItem; ++i) {
            const DrawItem& item = frame.GetItem(i);
            ASSERT_EQ(item.scaleLevel, group.scaleLevel);
            ASSERT_TRUE(item.mesh != nullptr && item.mesh->HasBounds());
            const Matrix4& modelView = frame.GetMatrix(item.matrixIndex);
            // The bits of the corner choose low or high per axis: corner 5 takes high x, low y,
            // high z. Under an affine matrix, eight corners inside the box mean the whole mesh box
            // is inside.
            for (int corner = 0; corner < 8; ++corner) {
                const Vector4 at =
                    modelView * Vector4{corner & 1 ? item.mesh->high[0] : item.mesh->low[0],
                                        corner & 2 ? item.mesh->high[1] : item.mesh->low[1],
                                        corner & 4 ? item.mesh->high[2] : item.mesh->low[2], 1.0f};
                const float eye[3] = {at.x, at.y, at.z};
                for (int axis = 0; axis < 3; ++axis) {
                    // Grows with the coordinates, as float error does: centre 100 and half 20
                    // allow 0.00121, while the 1 keeps a floor near the origin.
                    const float rounding =
                        1e-5f * (1.0f + std::abs(group.centre[axis]) + group.half[axis]);
                    ASSERT_LE(std::abs(eye[axis] - group.centre[axis]), group.half[axis] + rounding)
                        << "group " << g << ", item " << i << ", axis " << axis;
                }
            }
        }
    }
}

TEST(ExampleFlightTest, GroupsOfTheExampleWorldsHoldTheirItems) {
    constexpr int frames = 120;
    constexpr int checkedEvery = 10;
    for (const std::filesystem::path& file : ExampleWorlds()) {
        SCOPED_TRACE(file.filename().string());
        // Locals are destroyed in reverse order, so the flight goes before the world, and the
        // world before the resources and fetcher it was loaded with.
        FileFetcher fetcher(fetcherBudget);
        ResourceManager resources(&StandardAllocator::Instance(), resourceBudget, fetcher);
        const std::unique_ptr<ToolWorldDefinition> world = LoadWorld(file, &resources);
        std::size_t grouped = 0;
        // Declared outside the loop because the callback reads it by reference to pick every tenth
        // frame.
        int frame = 0;
        RecordingGraphicsContext graphics([&](GraphicsFrame& drawn) {
            if (frame % checkedEvery == 0) {
                // A failed ASSERT in the helper returns only from the helper; the flight and later
                // checks go on.
                ExpectGroupsHoldTheirItems(drawn, grouped);
            }
        });
        Controls controls;
        Flight flight(&world->World());
        // Culling would take the groups out of the frames.
        flight.SetOcclusionCulling(false);
        for (; frame < frames; ++frame) {
            PlayScript(Phases, frame, controls);
            flight.Advance(FrameSeconds, controls, graphics);
        }
        // Without this, a world that drew no groups would pass with nothing checked.
        EXPECT_GT(grouped, 0u);
    }
}

}  // namespace
