#include "exploration/NodePool.h"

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
    next = 0;
    refused = 0;
}
