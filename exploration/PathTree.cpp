/*
 * Keeps the nodes in a list that only grows, with a map from parent and slot to child, and works
 * out changes of frame by climbing parent links. An index is a place in that list, so it stays
 * valid when the tree gains children or a new root. The geometric queries climb from both nodes
 * just to their common node, so levels above it add no rounding.
 */
#include "exploration/PathTree.h"

#include "world/Production.h"

#include <cassert>
#include <cmath>

// The old root keeps its index and is only linked below the new one. For the first node `slot` is
// not used.
std::int32_t PathTree::AddRoot(Symbol* symbol, Production* production, std::int32_t slot) {
    const auto added = static_cast<std::int32_t>(nodes.size());
    nodes.push_back({symbol, production, None, -1});
    if (root != None) {
        nodes[static_cast<std::size_t>(root)].parent = added;
        nodes[static_cast<std::size_t>(root)].slot = slot;
        children[{added, slot}] = root;
    }
    root = added;
    return added;
}

std::int32_t PathTree::Child(std::int32_t node, std::int32_t slot) const {
    const auto found = children.find({node, slot});
    return found != children.end() ? found->second : None;
}

// The slot must be free: the map holds one node per slot, and a second would hide the first from
// Child.
std::int32_t PathTree::AddChild(std::int32_t node, std::int32_t slot, Symbol* symbol,
                                Production* production) {
    assert(node != None && Child(node, slot) == None);
    const auto added = static_cast<std::int32_t>(nodes.size());
    nodes.push_back({symbol, production, node, slot});
    children[{node, slot}] = added;
    return added;
}

// Climbs to the root, then returns the nodes in reverse. None gives an empty line.
std::vector<std::int32_t> PathTree::Line(std::int32_t node) const {
    std::vector<std::int32_t> line;
    for (std::int32_t n = node; n != None; n = (*this)[n].parent) {
        line.push_back(n);
    }
    return {line.rbegin(), line.rend()};
}

std::int32_t PathTree::Depth(std::int32_t node) const {
    std::int32_t depth = 0;
    for (std::int32_t n = (*this)[node].parent; n != None; n = (*this)[n].parent) {
        ++depth;
    }
    return depth;
}

// Lifts the deeper node to the other's depth, then both in step until they meet. With depths 5 and
// 3, `a` first climbs two levels. If one node lies above the other, it is the result itself.
std::int32_t PathTree::CommonNode(std::int32_t a, std::int32_t b) const {
    std::int32_t da = Depth(a), db = Depth(b);
    for (; da > db; --da) {
        a = (*this)[a].parent;
    }
    for (; db > da; --db) {
        b = (*this)[b].parent;
    }
    while (a != b) {
        a = (*this)[a].parent;
        b = (*this)[b].parent;
    }
    return a;
}

// `ancestor` must be `node` or lie above it, as the climb ends only there. Each parent's placement
// is applied after those below it.
AffineMap PathTree::ToAncestor(std::int32_t node, std::int32_t ancestor) const {
    AffineMap map;
    for (std::int32_t n = node; n != ancestor; n = (*this)[n].parent) {
        map = Compose(Placement(n), map);
    }
    return map;
}

// Not for the root, whose parent is None and has no production.
AffineMap PathTree::Placement(std::int32_t node) const {
    const Node& record = (*this)[node];
    const Production* production = (*this)[record.parent].production;
    return AffineMap::FromMatrix(
        production->Children()[static_cast<std::size_t>(record.slot)].matrix);
}

AffineMap PathTree::FromAncestor(std::int32_t node, std::int32_t ancestor) const {
    // Each level is inverted on its own: the inverse of the whole chain would need its
    // determinant, which leaves the range of double some hundred levels down.
    AffineMap map;
    // The climb meets the deepest level first, but its inverse must act last, so each further
    // inverse goes on the right.
    for (std::int32_t n = node; n != ancestor; n = (*this)[n].parent) {
        map = Compose(map, Invert(Placement(n)));
    }
    return map;
}

AffineMap PathTree::FrameChange(std::int32_t from, std::int32_t to) const {
    const std::int32_t common = CommonNode(from, to);
    return Compose(FromAncestor(to, common), ToAncestor(from, common));
}

// Sums logarithms instead of multiplying scales, whose product would underflow far down. Three
// levels of scale 0.5 below `other` give 3 · log 0.5, about -2.08: negative means `node` is the
// smaller, as PathSpline::Smaller expects.
double PathTree::LogSizeRatio(std::int32_t node, std::int32_t other) const {
    const std::int32_t common = CommonNode(node, other);
    double log = 0.0;
    for (std::int32_t n = node; n != common; n = (*this)[n].parent) {
        log += std::log(Placement(n).Scale());
    }
    for (std::int32_t n = other; n != common; n = (*this)[n].parent) {
        log -= std::log(Placement(n).Scale());
    }
    return log;
}
