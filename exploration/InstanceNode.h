#pragma once

#include <cstdint>

class Production;
class Symbol;

// One placed instance of a symbol in this frame's tree. A plain record: the tree copies it
// bitwise from one node buffer into the other every frame.
struct InstanceNode {
    Symbol* symbol;
    // Chosen when the instance was created; null if its symbol has no productions.
    Production* production;
    // Null for the top of the tree.
    InstanceNode* parent;
    // First of childCount consecutive records, in the production's child order.
    InstanceNode* children;
    // Valid only while expanded.
    std::int32_t childCount;
    bool expanded;
    // On this frame's path from the camera node to the top; cleared once the node has been
    // expanded or collapsed.
    bool onPath;
    // The node of the followed camera path's tree this instance is, or PathTree::None.
    std::int32_t pathNode;
};
