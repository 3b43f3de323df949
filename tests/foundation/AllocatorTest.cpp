/*
 * These tests drive a fixed-size ring allocator through allocate and free sequences, then touch
 * the heap allocator briefly. Ring sizes are counted in units, and a block costs one header unit
 * plus its payload, so each sequence fills, wraps or overflows the ring at a known place. Blocks
 * are released oldest first, whatever pointer is passed. A non-blocking ring throws or returns
 * when it can't proceed, while a blocking ring waits for the other thread.
 */
#include "foundation/Exceptions.h"
#include "foundation/FIFOAllocator.h"
#include "foundation/StandardAllocator.h"
#include "foundation/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t unit = FIFOAllocator::unitBytes;

std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

}  // namespace

TEST(FIFOAllocatorTest, ZeroBytesTakesOneHeaderAndDistinctAddresses) {
    FIFOAllocator ring(4 * unit, false);
    void* first = ring.Allocate(0);
    void* second = ring.Allocate(0);
    EXPECT_NE(first, second);
    EXPECT_EQ(Address(second) - Address(first), unit);
    EXPECT_EQ(Address(first) % alignof(std::max_align_t), 0u);
}

TEST(FIFOAllocatorTest, ExactlyFullRingWrapsAfterTheOldestBlockIsFreed) {
    FIFOAllocator ring(4 * unit, false);
    void* first = ring.Allocate(3 * unit);  // header + 3 units: exactly the capacity
    // Even a zero-byte request needs a header unit, and 1 + 3 units have used up all four.
    EXPECT_THROW(ring.Allocate(0), OutOfMemory);
    ring.Free(nullptr);
    void* wrapped = ring.Allocate(unit);
    EXPECT_EQ(wrapped, first) << "the block after the wrap marker starts at the beginning";
}

TEST(FIFOAllocatorTest, FreeSkipsWrapMarkerAndReleasesInAllocationOrder) {
    FIFOAllocator ring(6 * unit, false);
    void* a = ring.Allocate(unit);  // units 0-1
    ring.Allocate(2 * unit);        // units 2-4
    ring.Free(a);                   // releases a
    void* c = ring.Allocate(unit);  // does not fit at 5: marker at 5, placed at 0-1
    EXPECT_EQ(c, a);
    EXPECT_THROW(ring.Allocate(2 * unit), OutOfMemory) << "units 2-4 are still live";
    ring.Free(c);        // the pointer is ignored: this releases the oldest block, units 2-4
    ring.Free(nullptr);  // skips the marker and releases c
    // This needs five units in a row out of six, which is possible only once both blocks and the
    // marker are gone.
    void* d = ring.Allocate(4 * unit);
    EXPECT_NE(d, nullptr);
}

TEST(FIFOAllocatorTest, FailedNonBlockingWrapLeavesRingUnchanged) {
    FIFOAllocator ring(6 * unit, false);
    ring.Allocate(unit);                                 // 0-1
    ring.Allocate(unit);                                 // 2-3
    ring.Free(nullptr);                                  // head at 2
    EXPECT_THROW(ring.Allocate(2 * unit), OutOfMemory);  // needs 3: not at 4-5, not at 0-1
    EXPECT_NO_THROW(ring.Allocate(unit)) << "the tail stayed at 4";
}

TEST(FIFOAllocatorTest, RequestLargerThanRingThrowsInBothModes) {
    // The header makes the first request 5 units in a ring of 4. No later free could make room, so
    // a blocking ring must throw too instead of waiting for ever.
    for (bool blocking : {false, true}) {
        FIFOAllocator ring(4 * unit, blocking);
        EXPECT_THROW(ring.Allocate(4 * unit), OutOfMemory) << blocking;
        EXPECT_NO_THROW(ring.Allocate(3 * unit)) << blocking;
    }
}

TEST(FIFOAllocatorTest, FreeOnEmptyNonBlockingRingReturns) {
    FIFOAllocator ring(4 * unit, false);
    ring.Free(nullptr);
    EXPECT_NO_THROW(ring.Allocate(3 * unit)) << "the failed free released nothing";
}

TEST(FIFOAllocatorTest, BlockingRingIsABoundedChannelBetweenTwoThreads) {
    constexpr int messages = 20000;
    FIFOAllocator ring(5 * unit, true);
    std::vector<int> received;
    // Sized up front so that the vector never reallocates while the two threads use its elements.
    std::vector<int*> inFlight(messages);
    std::atomic<int> produced{0};
    Thread consumer("consumer", [&] {
        for (int i = 0; i < messages; ++i) {
            // The consumer waits in Free until a block exists, so it reads after that.
            while (produced.load() <= i) {
            }
            // The value is read before Free, because the producer may reuse the block as soon as
            // it is released.
            received.push_back(*inFlight[i]);
            ring.Free(inFlight[i]);
        }
    });
    for (int i = 0; i < messages; ++i) {
        int* slot = static_cast<int*>(ring.Allocate(sizeof(int) * (1 + i % 3)));
        *slot = i;
        inFlight[i] = slot;
        // Stored last: once the consumer sees i + 1, both the value and the pointer for message i
        // are in place.
        produced.store(i + 1);
    }
    consumer.Join();
    ASSERT_EQ(received.size(), static_cast<std::size_t>(messages));
    for (int i = 0; i < messages; ++i) {
        ASSERT_EQ(received[i], i);
    }
}

TEST(FIFOAllocatorTest, BlockingFreeWaitsForABlock) {
    FIFOAllocator ring(4 * unit, true);
    std::atomic<bool> freed{false};
    Thread consumer("consumer", [&] {
        // Either thread may get here first. If the ring is still empty, Free waits for the main
        // thread's allocation.
        ring.Free(nullptr);
        freed = true;
    });
    ring.Allocate(unit);
    consumer.Join();
    EXPECT_TRUE(freed);
    // Header plus two units needs three of the four units, so it fits only because the first
    // two-unit block was released.
    EXPECT_NO_THROW(ring.Allocate(2 * unit));
}

TEST(StandardAllocatorTest, AllocatesFromTheHeap) {
    Allocator& heap = StandardAllocator::Instance();
    void* block = heap.Allocate(64);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 64);
    heap.Free(block);
}
