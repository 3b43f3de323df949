#pragma once

#include "foundation/Check.h"
#include "foundation/PageWarming.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

// An array that grows by whole chunks up to a limit and never moves what it holds. Growing a
// contiguous array copies it into fresh memory, and the first write to every fresh page costs a
// page fault: a frame of a few hundred thousand draw items that doubled its arrays mid-flight
// spent tens of milliseconds on that alone. Here a grown array only gains a chunk, whose pages
// are first touched one by one as elements are written, spread over the frames that fill it.
//
// Elements are left uninitialised until written, so T must be trivially default constructible.
template <class T, std::uint32_t ChunkElements = 16384>
class ChunkedArray {
    static_assert(std::has_single_bit(ChunkElements), "chunks are a power of two long");
    static_assert(std::is_trivially_default_constructible_v<T>);

public:
    // Room for `capacity` elements at once (whole chunks, at most `limit`).
    ChunkedArray(std::uint32_t capacity, std::uint32_t limit) : limit(std::max(capacity, limit)) {
        while (Capacity() < capacity) {
            Grow();
        }
    }
    ChunkedArray(const ChunkedArray&) = delete;
    ChunkedArray& operator=(const ChunkedArray&) = delete;

    // Adds a chunk, or the part of one the limit allows; false when the array is at its limit.
    bool Grow() {
        if (capacity == limit) {
            return false;
        }
        const std::uint32_t size = std::min(ChunkElements, limit - capacity);
        chunks.push_back(std::make_unique_for_overwrite<T[]>(size));
        capacity += size;
        return true;
    }

    // For an array refilled again and again: writes to a bounded number of pages beyond the
    // first `used` elements, which the caller has written, adding chunks within the limit as
    // needed (see PageWarming). Elements from `used` on may be overwritten.
    void Warm(std::uint32_t used) {
        const auto target =
            static_cast<std::uint32_t>(std::min<std::size_t>(PageWarming::Target(used), limit));
        warmed = std::max(warmed, std::min(used, capacity));
        std::size_t pages = PageWarming::pagesPerCall;
        while (warmed < target && pages > 0 && (warmed < capacity || Grow())) {
            const std::uint32_t start = warmed / ChunkElements * ChunkElements;
            const std::uint32_t end = std::min({target, capacity, start + ChunkElements});
            warmed = start +
                     static_cast<std::uint32_t>(PageWarming::Warm(
                         chunks[warmed / ChunkElements].get(), warmed - start, end - start, pages));
        }
    }

    std::uint32_t Capacity() const { return capacity; }
    std::uint32_t Limit() const { return limit; }

    T& operator[](std::uint32_t index) {
        TESSARY_CHECK(index < Capacity(), index, Capacity());
        return chunks[index / ChunkElements][index % ChunkElements];
    }
    const T& operator[](std::uint32_t index) const {
        TESSARY_CHECK(index < Capacity(), index, Capacity());
        return chunks[index / ChunkElements][index % ChunkElements];
    }

private:
    // All ChunkElements long but the last, which the limit may cut short.
    std::vector<std::unique_ptr<T[]>> chunks;
    std::uint32_t capacity = 0;
    std::uint32_t limit;
    // Elements whose pages have been written.
    std::uint32_t warmed = 0;
};
