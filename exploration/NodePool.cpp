#include "exploration/NodePool.h"

#include "foundation/PageWarming.h"

#include <algorithm>

NodePool::NodePool(std::size_t capacity)
    : base(std::make_unique_for_overwrite<InstanceNode[]>(capacity)), capacity(capacity) {}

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
    if (capacity - next < n) {
        ++refused;
        return nullptr;
    }
    InstanceNode* first = base.get() + next;
    next += n;
    return first;
}

void NodePool::Reset() {
    // Records beyond those used are free, and those used are now free as well.
    warmed = std::max(warmed, next);
    const std::size_t target = std::min(PageWarming::Target(next), capacity);
    if (warmed < target) {
        std::size_t pages = PageWarming::pagesPerCall;
        warmed = PageWarming::Warm(base.get(), warmed, target, pages);
    }
    next = 0;
    refused = 0;
}
