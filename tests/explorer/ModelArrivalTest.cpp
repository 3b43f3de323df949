#include "explorer/ModelArrival.h"

#include "tests/support/SourceFolders.h"
#include "tests/world/ModelFixture.h"
#include "tests/world/ScratchFolder.h"
#include "world/WorldSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <sstream>
#include <string>

namespace {

// What waits for the models runs once, told that it waited; what asks once they are in runs
// at once; and once abandoned, neither what waited nor what asks later runs, for what they
// would act on is gone.
TEST(ModelArrivalTest, WaitersRunOnceTheModelsAreInAndNeverOnceAbandoned) {
    const ScratchFolder scratch("tessary-model-arrival");
    for (const bool abandon : {false, true}) {
        SCOPED_TRACE(abandon ? "abandoned" : "kept");
        FetcherHeldBack held(scratch.Path() / "blocker.bin");
        ASSERT_TRUE(held.Holding());
        WorldSource source(ExampleWorldsFolder() / "self-similar.tsy", held.Resources(),
                           WorldSource::Models::Requested);
        std::ostringstream said;
        std::atomic<int> waited = 0;
        std::atomic<int> atOnce = 0;
        {
            ModelArrival arrival;
            arrival.Begin(source, std::chrono::steady_clock::now(), said,
                          [](const std::string& message) { ADD_FAILURE() << message; });
            EXPECT_TRUE(arrival.WhenIn([&](bool w) { ++(w ? waited : atOnce); }));
            if (abandon) {
                arrival.Abandon();
                EXPECT_FALSE(arrival.WhenIn([&](bool w) { ++(w ? waited : atOnce); }));
            }
            held.Release();
            source.AwaitModels();
            // Joins the waiting thread, which has run what waited by then.
        }
        EXPECT_EQ(waited, abandon ? 0 : 1);
        EXPECT_EQ(atOnce, 0);
        EXPECT_NE(said.str().find("Models loaded in "), std::string::npos);
    }
}

TEST(ModelArrivalTest, AskedOnceTheModelsAreInRunsAtOnce) {
    const ScratchFolder scratch("tessary-model-arrival");
    FetcherHeldBack held(scratch.Path() / "blocker.bin");
    held.Release();
    WorldSource source(ExampleWorldsFolder() / "self-similar.tsy", held.Resources(),
                       WorldSource::Models::Requested);
    std::ostringstream said;
    ModelArrival arrival;
    std::promise<void> in;
    arrival.Begin(source, std::chrono::steady_clock::now(), said,
                  [](const std::string& message) { ADD_FAILURE() << message; });
    arrival.WhenIn([&in](bool) { in.set_value(); });
    ASSERT_EQ(in.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
    bool ranWithoutWaiting = false;
    EXPECT_FALSE(arrival.WhenIn([&](bool w) { ranWithoutWaiting = !w; }));
    EXPECT_TRUE(ranWithoutWaiting);
}

}  // namespace
