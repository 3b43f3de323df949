#include "exploration/NodePool.h"

#include "foundation/PageWarming.h"

#include <algorithm>

NodePool::NodePool(std::size_t capacity, std::size_t firstBlock) : capacity(capacity) {
    const std::size_t size = std::min(firstBlock, capacity);
    blocks.push_back({std::make_unique_for_overwrite<InstanceNode[]>(size), size});
    reserved = size;
}

InstanceNode* NodePool::Allocate() {
    InstanceNode* node = AllocateArray(1);
    if (node != nullptr) {
        // childCount is only meaningful while the node is expanded; it is zeroed anyway so
        // that records are never copied with an indeterminate field.
        *node = InstanceNode{};
    }
    return node;
}

InstanceNode* NodePool::AllocateArray(std::size_t n) {
    if (capacity - used < n) {
        ++refused;
        return nullptr;
    }
    // Records left at the end of a block too short for the request go unused this frame.
    while (blocks[block].size - next < n) {
        if (block + 1 == blocks.size()) {
            // Doubling what is reserved keeps the blocks few, within what may still be asked.
            const std::size_t size = std::max(n, std::min(reserved, capacity - used));
            blocks.push_back({std::make_unique_for_overwrite<InstanceNode[]>(size), size});
            reserved += size;
        }
        ++block;
        next = 0;
    }
    InstanceNode* first = blocks[block].records.get() + next;
    next += n;
    used += n;
    return first;
}

void NodePool::Reset() {
    // Records beyond those used are free, and those used are now free as well.
    const std::size_t usedOfFirst = block == 0 ? next : blocks[0].size;
    warmed = std::max(warmed, usedOfFirst);
    const std::size_t target = std::min(PageWarming::Target(usedOfFirst), blocks[0].size);
    if (warmed < target) {
        std::size_t pages = PageWarming::pagesPerCall;
        warmed = PageWarming::Warm(blocks[0].records.get(), warmed, target, pages);
    }
    block = 0;
    next = 0;
    used = 0;
    refused = 0;
}

bool NodePool::Contains(const InstanceNode* node) const {
    return std::any_of(blocks.begin(), blocks.end(), [node](const Block& b) {
        return node >= b.records.get() && node < b.records.get() + b.size;
    });
}
