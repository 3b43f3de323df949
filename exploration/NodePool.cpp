#include "exploration/NodePool.h"

namespace {

// childCount is only meaningful while the node is expanded; it is zeroed anyway so that
// records are never copied with an indeterminate field.
void Clear(InstanceNode& node) {
    node = InstanceNode{};
}

}  // namespace

NodePool::NodePool(std::size_t capacity)
    : base(std::make_unique_for_overwrite<InstanceNode[]>(capacity)), capacity(capacity) {}

InstanceNode* NodePool::Allocate() {
    return AllocateArray(1);
}

InstanceNode* NodePool::AllocateArray(std::size_t n) {
    if (capacity - next < n) {
        ++refused;
        return nullptr;
    }
    InstanceNode* first = base.get() + next;
    for (std::size_t i = 0; i < n; ++i) {
        Clear(first[i]);
    }
    next += n;
    return first;
}

void NodePool::Reset() {
    next = 0;
    refused = 0;
}
