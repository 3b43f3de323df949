#pragma once

#include "math/AxisBox.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

class Symbol;
class WorldDefinition;

// For every symbol of a world, a box in the coordinates of the symbol's unit cube around all
// that any instance of it can draw: its own model and, through every production, its
// descendants', as deep as the tree may grow them. The frame thread groups the draw items of a
// subtree under such a box, so that occlusion culling can drop a hidden subtree without
// looking at its items.
//
// A symbol's reach is its model's box joined with the boxes of its children's reaches placed
// by their productions: the least fixed point, found by iterating from the models' boxes. Where
// every path of some number of placements shrinks boxes (the product along it of the largest
// sum of the absolute values of a row of each matrix is below 1), the iteration converges, and
// what it has yet to grow is bounded by its last steps; where it does not, or a symbol's own
// extent is unknown (a model still loading), the symbol and every symbol that can grow into it
// have no reach.
class SymbolReach {
public:
    // Brings the boxes up to date with `world`. They are computed again only after Invalidate
    // or when a symbol whose extent was unknown has come to know it.
    void Update(const WorldDefinition& world);
    // The world changed: a different one, or edited.
    void Invalidate() { stale = true; }

    // The symbol's reach, or null when it is not known.
    const AxisBox* Of(const Symbol* symbol) const {
        const auto found = indexOf.find(symbol);
        return found != indexOf.end() && known[found->second] != 0 ? &boxes[found->second]
                                                                   : nullptr;
    }

private:
    void Compute(const WorldDefinition& world);
    // Marks unknown every symbol with a production child whose reach is unknown.
    void SpreadUnknown(const WorldDefinition& world);
    // How much every path of `steps` placements down the grammar at most stretches a change
    // of a box's sides: the fewest steps, up to a limit, for which that is below 1.
    struct Contraction {
        int steps = 1;
        double factor = 0.0;
    };
    Contraction Contract(const WorldDefinition& world) const;
    // Grows the boxes from the symbols' own towards the fixed point, in rounds of `roundSteps`
    // steps; returns the last round's largest change, `before` holding the boxes it started
    // from.
    double Iterate(const WorldDefinition& world, const std::vector<AxisBox>& own, int roundSteps,
                   std::vector<AxisBox>& before);

    bool stale = true;
    std::unordered_map<const Symbol*, std::size_t> indexOf;
    std::vector<AxisBox> boxes;
    std::vector<unsigned char> known;
    // Symbols whose own extent was unknown at the last computation.
    std::vector<const Symbol*> waitingFor;
};
