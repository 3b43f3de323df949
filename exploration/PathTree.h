#pragma once

#include "math/AffineMap.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class Production;
class Symbol;

// The instances a camera path knows, as one tree that outlives the frames: every node the
// camera has been in while the path was followed and every node its keys name, each with the
// symbol and production it had and the child it is of its parent. The instance tree follows it
// where it knows a node (the same production, the same parent), so that a key names the same
// place however the flight went on, and every key of a path names one consistent tree.
class PathTree {
public:
    // Index 0 is no node: an instance record starts with it cleared.
    static constexpr std::int32_t None = 0;

    struct Node {
        Symbol* symbol;
        // Null for a symbol without productions.
        Production* production;
        std::int32_t parent;
        // The child of the parent's production this node is; -1 at the root.
        std::int32_t slot;
    };

    bool Empty() const { return nodes.size() <= 1; }
    std::int32_t Root() const { return root; }
    const Node& operator[](std::int32_t node) const {
        return nodes[static_cast<std::size_t>(node)];
    }

    // The first node, or a new root above the old one, which is child `slot` of it.
    std::int32_t AddRoot(Symbol* symbol, Production* production, std::int32_t slot);
    // Child `slot` of `node`, or None while unknown.
    std::int32_t Child(std::int32_t node, std::int32_t slot) const;
    std::int32_t AddChild(std::int32_t node, std::int32_t slot, Symbol* symbol,
                          Production* production);

    // The nodes from the root down to `node`.
    std::vector<std::int32_t> Line(std::int32_t node) const;
    // The change of frame from `from`'s unit cube to `to`'s, through their deepest common
    // node, in double precision.
    AffineMap FrameChange(std::int32_t from, std::int32_t to) const;
    // log(size of `node` / size of `other`), each measured in the frame of their common node.
    double LogSizeRatio(std::int32_t node, std::int32_t other) const;

private:
    std::int32_t Depth(std::int32_t node) const;
    std::int32_t CommonNode(std::int32_t a, std::int32_t b) const;
    // From `node`'s unit cube into its parent's, as the parent's production places it.
    AffineMap Placement(std::int32_t node) const;
    // From `node`'s unit cube into `ancestor`'s, and back.
    AffineMap ToAncestor(std::int32_t node, std::int32_t ancestor) const;
    AffineMap FromAncestor(std::int32_t node, std::int32_t ancestor) const;

    std::vector<Node> nodes{Node{nullptr, nullptr, None, -1}};
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> children;
    std::int32_t root = None;
};
