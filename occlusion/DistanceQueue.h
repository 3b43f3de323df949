#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

// Hands out references nearest first, by buckets of distance: positive floats order as their
// bits do, and the top bits give buckets about 0.8 % of a distance wide, within which the last
// pushed comes first. Made for a walk down nested boxes, where what is pushed is never nearer
// than what was last taken: a reference pushed nearer than that is taken next.
class DistanceQueue {
public:
    DistanceQueue() : heads(bucketCount, none) {}

    void Clear() {
        std::fill(heads.begin(), heads.end(), none);
        entries.clear();
        current = 0;
    }

    // `distance` is positive, or 0 for what comes first.
    void Push(float distance, std::uint32_t reference) {
        const std::uint32_t bucket = std::max(
            std::bit_cast<std::uint32_t>(std::max(distance, 0.0f)) >> bucketShift, current);
        entries.push_back({reference, heads[bucket]});
        heads[bucket] = static_cast<std::uint32_t>(entries.size() - 1);
    }

    // Takes the nearest reference; false when none is left.
    bool Pop(std::uint32_t& reference) {
        while (heads[current] == none) {
            if (++current == bucketCount) {
                current = bucketCount - 1;
                return false;
            }
        }
        const Entry& entry = entries[heads[current]];
        reference = entry.reference;
        heads[current] = entry.next;
        return true;
    }

private:
    static constexpr int bucketShift = 16;
    static constexpr std::uint32_t bucketCount = std::uint32_t{1} << (31 - bucketShift);
    static constexpr std::uint32_t none = 0xFFFFFFFF;

    struct Entry {
        std::uint32_t reference;
        std::uint32_t next;
    };

    std::vector<std::uint32_t> heads;
    std::vector<Entry> entries;
    std::uint32_t current = 0;
};
