#pragma once

#include "exploration/InstanceNode.h"

#include <cstddef>
#include <memory>
#include <vector>

// Bump allocator of instance records for one frame: records are handed out in order and all
// returned at once by Reset(). Used by the frame thread only, so it takes no lock: a lock per
// allocation cost a sixth of the frame thread's time.
//
// Records come from blocks reserved as the pool fills, never more than its capacity in all;
// a block stays for the frames after, and records handed out never move.
class NodePool {
public:
    // Reserves `firstBlock` records (at most `capacity`) at once; the rest as they are asked
    // for.
    explicit NodePool(std::size_t capacity, std::size_t firstBlock);
    explicit NodePool(std::size_t capacity) : NodePool(capacity, capacity) {}
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    // A cleared record, or null when the pool is full.
    InstanceNode* Allocate();
    // n consecutive records for the caller to write whole, or null when fewer than n are free.
    // They are not cleared: the tree writes every child record it allocates, and clearing
    // them first doubled the stores of the per-frame copy.
    InstanceNode* AllocateArray(std::size_t n);
    // Frees every record, and warms a few pages beyond the records used in the first block
    // (see PageWarming).
    void Reset();

    std::size_t Capacity() const { return capacity; }
    std::size_t Used() const { return used; }
    // Records reserved so far.
    std::size_t Reserved() const { return reserved; }
    // Requests turned away since the last Reset for want of room.
    std::size_t Refused() const { return refused; }
    bool Contains(const InstanceNode* node) const;

private:
    struct Block {
        // Left uninitialised: the explorer's pool is large, and only the records a frame
        // reaches are ever touched (and cleared before use).
        std::unique_ptr<InstanceNode[]> records;
        std::size_t size;
    };

    std::vector<Block> blocks;
    std::size_t capacity;
    std::size_t reserved = 0;
    std::size_t used = 0;
    // The block records come from now, and the records of it handed out.
    std::size_t block = 0;
    std::size_t next = 0;
    std::size_t refused = 0;
    // Records of the first block whose pages have been written.
    std::size_t warmed = 0;
};
