#include "resources/detail/BufferPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace {

const std::atomic<bool> notHurried{false};

// A released buffer serves a later file of up to its capacity that needs more than half of it:
// fresh memory would cost a page fault per page. A far smaller file gets a buffer of its own.
TEST(BufferPoolTest, ReleasedBufferIsReusedForAFileOfSimilarSizeOnly) {
    BufferPool pool(1 << 20);
    const std::size_t length = BufferPool::LengthFor(100000);
    EXPECT_GT(length, 100000u);
    const BufferPool::Buffer first = pool.Acquire(100000, length, notHurried);
    ASSERT_NE(first.data, nullptr);
    pool.Release(first);
    const BufferPool::Buffer again = pool.Acquire(90000, BufferPool::LengthFor(90000), notHurried);
    EXPECT_EQ(again.data, first.data);
    EXPECT_EQ(pool.BytesInUse(), 90000);
    const BufferPool::Buffer small = pool.Acquire(10, BufferPool::LengthFor(10), notHurried);
    EXPECT_NE(small.data, first.data);
    pool.Release(again);
    pool.Release(small);
    EXPECT_EQ(pool.BytesInUse(), 0);
}

}  // namespace
