#include "exploration/Flight.h"

#include "exploration/Controls.h"
#include "tests/exploration/RecordingGraphicsContext.h"
#include "world/WorldDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

namespace {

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
    for (int frame = 0; frame < 5; ++frame) {
        flight.Advance(0.02f, controls, graphics);
    }
    const Camera camera = flight.GetCamera();
    const Vector4 light = flight.Light();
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
    EXPECT_GT(flight.Tree().CurrentBuffer().general.Used(), 50u - 4u)
        << "filled until no array of four children fits";
}

}  // namespace
