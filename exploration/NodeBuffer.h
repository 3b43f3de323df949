#pragma once

#include "exploration/NodePool.h"

#include <cstddef>

// One semi-space of the instance tree. Path nodes (the camera node and its ancestors) take
// their children from their own pool, so they can always be expanded however full the general
// pool is.
struct NodeBuffer {
    // The camera node and at most this many ancestors lie on the path.
    static constexpr std::size_t PathNodes = 19;

    NodeBuffer(std::size_t generalCapacity, std::size_t maxChildren)
        : general(generalCapacity), path(PathCapacity(maxChildren)) {}

    // The path pool's size for a world whose productions have at most `maxChildren` children.
    static std::size_t PathCapacity(std::size_t maxChildren) { return PathNodes * maxChildren + 1; }

    void Reset() {
        general.Reset();
        path.Reset();
    }

    NodePool general;
    NodePool path;
};
