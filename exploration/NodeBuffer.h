#pragma once

#include "exploration/NodePool.h"

#include <cstddef>

// One semi-space of the instance tree. Path nodes (the camera node and its ancestors) take
// their children from their own pool, so they can be expanded however full the general pool
// is. The path pool may hold a path through the world's largest productions, but reserves its
// records as it fills: reserving them all at once made a world of a million children hold
// gigabytes it never used.
struct NodeBuffer {
    // The camera node and at most this many ancestors lie on the path.
    static constexpr std::size_t PathNodes = 19;
    // Paths through productions of up to this many children take no reservation after the
    // first frame.
    static constexpr std::size_t TypicalChildren = 64;

    NodeBuffer(std::size_t generalCapacity, std::size_t maxChildren)
        : general(generalCapacity),
          path(PathCapacity(maxChildren), PathNodes * TypicalChildren + 1) {}

    // The most the path pool holds for a world whose productions have at most `maxChildren`
    // children.
    static std::size_t PathCapacity(std::size_t maxChildren) { return PathNodes * maxChildren + 1; }

    void Reset() {
        general.Reset();
        path.Reset();
    }

    NodePool general;
    NodePool path;
};
