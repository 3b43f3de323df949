#include "exploration/NodePool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A pool reserves only what frames ask of it, however large its capacity, and records handed
// out stay where they are while it grows.
TEST(NodePoolTest, ReservesAsItFillsUpToItsCapacityAndNeverMovesRecords) {
    constexpr std::size_t capacity = 1000000;
    NodePool pool(capacity, 10);
    EXPECT_EQ(pool.Reserved(), 10u);

    InstanceNode* first = pool.AllocateArray(8);
    ASSERT_NE(first, nullptr);
    first[7].childCount = 7;
    // Does not fit beside the first records: a block of its own, the first left in place.
    InstanceNode* second = pool.AllocateArray(30);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first[7].childCount, 7);
    EXPECT_TRUE(pool.Contains(first + 7) && pool.Contains(second + 29));
    EXPECT_EQ(pool.Used(), 38u);
    EXPECT_LT(pool.Reserved(), 100u);

    // The next frame finds the blocks there, and reserves nothing more for the same requests.
    pool.Reset();
    const std::size_t reserved = pool.Reserved();
    ASSERT_NE(pool.AllocateArray(8), nullptr);
    ASSERT_NE(pool.AllocateArray(30), nullptr);
    EXPECT_EQ(pool.Reserved(), reserved);

    // Beyond the capacity requests are refused and counted; what still fits is given.
    EXPECT_EQ(pool.AllocateArray(capacity), nullptr);
    EXPECT_EQ(pool.Refused(), 1u);
    EXPECT_NE(pool.AllocateArray(capacity - 38), nullptr);
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_LE(pool.Reserved(), 2 * capacity);
}

}  // namespace
