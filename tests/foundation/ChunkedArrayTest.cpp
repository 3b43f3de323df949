/*
 * These tests check how an array made of fixed-size chunks sets its capacity, grows towards a
 * limit and keeps its elements in place. Capacity advances by whole chunks until the limit cuts
 * the last one short, and indexing is valid only below the current capacity.
 */
#include "foundation/ChunkedArray.h"

#include "foundation/Check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(ChunkedArrayTest, GrowsByChunksUpToItsLimitWithoutMovingWhatItHolds) {
    // Chunks of four elements and a limit that cuts the last chunk short.
    ChunkedArray<int, 4> array(5, 10);
    // Five elements need two chunks of four, hence 8.
    EXPECT_EQ(array.Capacity(), 8u);
    EXPECT_EQ(array.Limit(), 10u);

    std::vector<const int*> addresses;
    for (std::uint32_t i = 0; i < 8; ++i) {
        array[i] = static_cast<int>(i);
        addresses.push_back(&array[i]);
    }
    // A third chunk would give 12, so the limit cuts it to 10; the next call has nothing to add
    // and returns false.
    EXPECT_TRUE(array.Grow());
    EXPECT_EQ(array.Capacity(), 10u);
    EXPECT_FALSE(array.Grow());
    EXPECT_EQ(array.Capacity(), 10u);
    array[8] = 8;
    array[9] = 9;
    addresses.push_back(&array[8]);
    addresses.push_back(&array[9]);

    for (std::uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(array[i], static_cast<int>(i));
        EXPECT_EQ(&array[i], addresses[i]) << "element " << i << " moved";
    }
}

TEST(ChunkedArrayTest, LimitBelowTheCapacityAskedForIsRaisedToIt) {
    const ChunkedArray<int, 4> array(6, 2);
    EXPECT_EQ(array.Capacity(), 6u);
    EXPECT_EQ(array.Limit(), 6u);
}

TEST(ChunkedArrayTest, WarmingLeavesWhatIsHeldAndGrowsAheadWithinTheLimit) {
    ChunkedArray<int, 4> array(4, 10);
    for (std::uint32_t i = 0; i < 4; ++i) {
        array[i] = static_cast<int>(i);
    }
    // A quarter beyond four elements reaches into a second chunk.
    array.Warm(4);
    EXPECT_EQ(array.Capacity(), 8u);
    for (std::uint32_t i = 4; i < 8; ++i) {
        array[i] = static_cast<int>(i);
    }
    // 8 plus a quarter is 10, exactly the limit. Warming at 10 would ask for more and changes
    // nothing.
    array.Warm(8);
    EXPECT_EQ(array.Capacity(), 10u);
    array.Warm(10);
    EXPECT_EQ(array.Capacity(), 10u);
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(array[i], static_cast<int>(i));
    }
}

TEST(ChunkedArrayDeathTest, IndexBeyondTheCapacityStopsTheCheckedBuild) {
    if (!checksEnabled) {
        GTEST_SKIP() << "checks are compiled out of this build";
    }
    ChunkedArray<int, 4> array(5, 10);
    // Index 8 is below the limit of 10 but equals the capacity, so this shows that the check uses
    // the capacity.
    EXPECT_DEATH(array[8],
                 "check failed: index < Capacity\\(\\) \\(index, Capacity\\(\\): 8, 8\\)");
}
