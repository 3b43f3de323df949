/*
 * Exercises the flight core on small worlds built in code. Each flight is advanced a few frames
 * into a RecordingGraphicsContext, and then its camera, light, speed or tree is read back. The
 * later tests swap the world under a running flight with ReplaceWorld, whose Counterpart function
 * tells which new symbol takes the place of an old one. Depending on that and on the children's
 * matrices, the viewer keeps its line of descent, is lifted to the top, or starts again.
 */
#include "exploration/Flight.h"

#include "exploration/Controls.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "world/WorldDefinition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

namespace {

// The second argument is drawn towards 1. With a first argument of 1 the gap shrinks to 0.6 of its
// size, so 0.5 becomes 1 - 0.6 * 0.5 = 0.7; with 0 nothing happens and 0.25 stays. A value above
// 1, such as 2.0, is cut to 1 even for a first argument of 0.01.
TEST(FlightTest, RelaxCutsFasterSpeedsAtOnceAndRecoversSlowerOnes) {
    EXPECT_EQ(Flight::Relax(0.01f, 2.0f), 1.0f);
    EXPECT_EQ(Flight::Relax(1.0f, 0.5f), 1.0f + 0.6f * -0.5f);
    EXPECT_EQ(Flight::Relax(0.0f, 0.25f), 0.25f);
    EXPECT_EQ(Flight::Relax(0.5f, 1.0f), 1.0f);
}

TEST(FlightTest, StandingStillKeepsCameraAndLight) {
    WorldDefinition world(nullptr);
    Symbol* a = world.AddSymbol(std::make_unique<Symbol>());
    a->SetThreshold(0.05f);
    auto production = std::make_unique<Production>(a, FadeInAndOut);
    production->AddChild(Matrix4::UniformScale(0.5f), a);
    production->AddChild(
        Multiply(Matrix4::Translation(0.5f, 0.5f, 0.5f), Matrix4::UniformScale(0.5f)), a);
    world.AddProduction(std::move(production));

    RecordingGraphicsContext graphics;
    Controls controls;
    Flight flight(&world, 100000);
    // Lets the flight settle first: these frames move the origin to another instance, which
    // changes the camera's coordinates though the viewer stays where it is.
    for (int frame = 0; frame < 5; ++frame) {
        flight.Advance(0.02f, controls, graphics);
    }
    const Camera camera = flight.GetCamera();
    const Vector4 light = flight.Light();
    // Measured from the middle of the unit cube, whose corners are about 0.87 away, so an eye
    // inside the instance is nearer than 1.
    const float distance =
        std::hypot(camera.position.x - 0.5f, camera.position.y - 0.5f, camera.position.z - 0.5f);
    EXPECT_LT(distance, 1.0f) << "the first frames moved the origin to the instance around the eye";
    for (int frame = 0; frame < 5; ++frame) {
        flight.Advance(0.02f, controls, graphics);
        EXPECT_EQ(flight.GetCamera().position, camera.position);
        EXPECT_EQ(flight.GetCamera().orientation, camera.orientation);
        // Renormalising a unit vector may move its last bits once.
        EXPECT_NEAR(flight.Light().x, light.x, 1e-6f);
        EXPECT_NEAR(flight.Light().y, light.y, 1e-6f);
        EXPECT_NEAR(flight.Light().z, light.z, 1e-6f);
        EXPECT_LE(flight.Speed(), 1.0f);
    }
}

TEST(FlightTest, PoolsTooSmallForTheWorldAreNoticedOnce) {
    WorldDefinition world(nullptr);
    Symbol* a = world.AddSymbol(std::make_unique<Symbol>());
    auto production = std::make_unique<Production>(a, NoFade);
    for (float x : {0.0f, 0.5f}) {
        for (float y : {0.0f, 0.5f}) {
            production->AddChild(
                Multiply(Matrix4::Translation(x, y, 0.0f), Matrix4::UniformScale(0.5f)), a);
        }
    }
    world.AddProduction(std::move(production));

    std::ostringstream notices;
    RecordingGraphicsContext graphics;
    Controls controls;
    Flight flight(&world, 50, RandomSequence::DefaultSeed, &notices);
    for (int frame = 0; frame < 5; ++frame) {
        flight.Advance(0.02f, controls, graphics);
    }
    EXPECT_EQ(notices.str(),
              "Notice: this world needs more than the 50 instance nodes a frame can hold; "
              "instances beyond them are not expanded.\n");
    // Children are allotted four at a time, so a new array fits as long as 46 or fewer of the 50
    // nodes are used; more than 46 means full.
    EXPECT_GT(flight.Tree().CurrentBuffer().general.Used(), 50u - 4u)
        << "filled until no array of four children fits";
}

// One symbol filling its cube with eight copies of itself at half size, all `offset` from where
// they fit; each instance drawn counts in `drawn`, if given.
std::unique_ptr<WorldDefinition> Octants(float offset = 0.0f, int* drawn = nullptr) {
    auto world = std::make_unique<WorldDefinition>(nullptr);
    Symbol* a = world->AddSymbol(std::make_unique<Symbol>());
    a->SetThreshold(0.05f);
    if (drawn != nullptr) {
        a->SetDrawAction([drawn](GraphicsFrame*, const Matrix4*, float, int, bool) { ++*drawn; });
    }
    auto production = std::make_unique<Production>(a, NoFade);
    for (int octant = 0; octant < 8; ++octant) {
        // The octant's bit says which half of the axis the child takes: octant 6 is binary 110,
        // giving 0, 0.5 and 0.5 before the offset.
        const auto at = [&](int bit) { return (octant >> bit & 1) * 0.5f + offset; };
        production->AddChild(
            Multiply(Matrix4::Translation(at(0), at(1), at(2)), Matrix4::UniformScale(0.5f)), a);
    }
    world->AddProduction(std::move(production));
    return world;
}

Flight::Counterpart OnlyCounterpart(const WorldDefinition& from, const WorldDefinition& to) {
    return [old = from.Symbols().front(), next = to.Symbols().front()](const Symbol* symbol) {
        return symbol == old ? next : nullptr;
    };
}

// The viewer's position in the coordinates of the top of the tree.
Vector4 PlaceInTop(const Flight& flight) {
    Vector4 place = flight.GetCamera().position;
    // Each step up applies the matrix that placed the node in its parent: 0.5 in a half-size child
    // at 0.5 becomes 0.75 in the parent.
    for (const InstanceNode* node = flight.Tree().CameraNode(); node->parent != nullptr;
         node = node->parent) {
        // The children of a node lie in one array in the order of the production's children, so a
        // node's offset in it finds its matrix.
        const auto index = static_cast<std::size_t>(node - node->parent->children);
        place = node->parent->production->Children()[index].matrix * place;
    }
    return place;
}

void FlyStill(Flight& flight, int frames) {
    RecordingGraphicsContext graphics;
    Controls controls;
    for (int frame = 0; frame < frames; ++frame) {
        flight.Advance(0.02f, controls, graphics);
    }
}

TEST(FlightTest, WorldWithTheSameLineOfDescentIsFlownOnWithTheViewerUnmoved) {
    int drawnBefore = 0;
    const auto first = Octants(0.0f, &drawnBefore);
    int drawn = 0;
    const auto second = Octants(0.0f, &drawn);
    Flight flight(first.get(), 100000);
    FlyStill(flight, 5);
    ASSERT_GT(drawnBefore, 0);
    const Camera camera = flight.GetCamera();
    const Vector4 light = flight.Light();

    ASSERT_TRUE(flight.ReplaceWorld(second.get(), OnlyCounterpart(*first, *second)));
    // Exact here, as no frame has been flown since the swap; after three more frames only nearness
    // is demanded.
    EXPECT_EQ(flight.GetCamera().position, camera.position);
    EXPECT_EQ(flight.GetCamera().orientation, camera.orientation);
    // Renormalising a unit vector may move its last bits.
    EXPECT_NEAR(flight.Light().y, light.y, 1e-6f);
    EXPECT_EQ(flight.Tree().CameraNode()->symbol, second->Symbols().front());
    EXPECT_NE(flight.Tree().CameraNode()->parent, nullptr) << "the line below the top was kept";

    FlyStill(flight, 3);
    EXPECT_GT(drawn, 0);
    EXPECT_NEAR(flight.GetCamera().position.x, camera.position.x, 1e-6f);
    EXPECT_NEAR(flight.GetCamera().position.y, camera.position.y, 1e-6f);
    EXPECT_NEAR(flight.GetCamera().position.z, camera.position.z, 1e-6f);
}

TEST(FlightTest, MovedChildrenKeepTheViewerAtItsPlaceInTheTop) {
    const auto first = Octants();
    // Each child is shifted by 0.125 on all three axes, so keeping the old line of descent would
    // move the viewer.
    const auto moved = Octants(0.125f);
    Flight flight(first.get(), 100000);
    FlyStill(flight, 5);
    const Vector4 before = PlaceInTop(flight);

    ASSERT_TRUE(flight.ReplaceWorld(moved.get(), OnlyCounterpart(*first, *moved)));
    EXPECT_EQ(flight.Tree().CameraNode()->parent, nullptr) << "the top's children moved";
    // Needs no PlaceInTop: the camera's node is the top itself, so its coordinates are already the
    // ones wanted.
    const Vector4 after = flight.GetCamera().position;
    // Grows with the distance, because float rounding does too, and is never below 1e-5.
    const float tolerance = 1e-5f * std::max(1.0f, std::abs(before.x));
    EXPECT_NEAR(after.x, before.x, tolerance);
    EXPECT_NEAR(after.y, before.y, tolerance);
    EXPECT_NEAR(after.z, before.z, tolerance);
    FlyStill(flight, 3);
}

TEST(FlightTest, WorldWithoutTheTopSymbolStartsTheFlightAgain) {
    const auto first = Octants();
    const auto second = Octants();
    Flight flight(first.get(), 100000);
    // Never advanced, so it shows the state in which a flight over the second world starts.
    const Flight fresh(second.get(), 100000);
    Controls controls;
    controls.OnKey({KeyboardInput::W, true});
    RecordingGraphicsContext graphics;
    for (int frame = 0; frame < 5; ++frame) {
        flight.Advance(0.1f, controls, graphics);
    }
    // Without this the comparison with the fresh flight below would hold even if nothing had been
    // reset.
    ASSERT_NE(flight.GetCamera().position, fresh.GetCamera().position);

    // The second world is built just like the first; only the missing counterpart makes the flight
    // start over and the call return false.
    EXPECT_FALSE(flight.ReplaceWorld(second.get(), [](const Symbol*) { return nullptr; }));
    EXPECT_EQ(flight.GetCamera().position, fresh.GetCamera().position);
    EXPECT_EQ(flight.GetCamera().orientation, fresh.GetCamera().orientation);
    EXPECT_EQ(flight.Light(), fresh.Light());
    EXPECT_EQ(flight.Speed(), 1.0f);
    EXPECT_EQ(flight.Tree().CameraNode()->symbol, second->Symbols().front());
    FlyStill(flight, 3);
}

}  // namespace
