/*
 * Drives SettleTimer with made-up time points, so nothing sleeps and the results don't depend on
 * the machine's speed.
 */
#include "foundation/SettleTimer.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

TEST(SettleTimerTest, DueOnlyAfterTheQuietTimeSinceTheLastEvent) {
    const SettleTimer::Clock::time_point start;
    SettleTimer timer(milliseconds(200));
    EXPECT_FALSE(timer.Remaining(start)) << "nothing noted, nothing to wait for";
    EXPECT_FALSE(timer.Due(start + milliseconds(1000)));

    timer.Note(start);
    timer.Note(start + milliseconds(150));  // a later write pushes the end back
    const struct {
        int at;
        int remaining;
    } cases[] = {{150, 200}, {300, 50}, {349, 1}, {350, 0}, {5000, 0}};
    // The last event, at 150, moves the end to 350: at 300 there are 50 left, at 349 just 1, and
    // from 350 on the rest stays 0 instead of turning negative.
    for (const auto& [at, remaining] : cases) {
        SCOPED_TRACE(at);
        EXPECT_EQ(timer.Remaining(start + milliseconds(at)), milliseconds(remaining));
        EXPECT_EQ(timer.Due(start + milliseconds(at)), remaining == 0);
    }
    timer.Clear();
    EXPECT_FALSE(timer.Due(start + milliseconds(5000)));
}

}  // namespace
