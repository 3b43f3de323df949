#include "exploration/SymbolReach.h"

#include "world/Production.h"
#include "world/Symbol.h"
#include "world/WorldDefinition.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Iterations beyond which a reach still growing is bounded by the contraction, not found.
constexpr int mostIterations = 100;
// Placements that shrink boxes by less than this do not converge soon enough to bound.
constexpr double slowestContraction = 0.95;
// Every reach is widened by this share of its size, and at least this much, for the rounding
// of the matrices that place instances in a frame.
constexpr double roundingShare = 1e-4;
constexpr double leastRounding = 1e-6;

// The box around `box` placed by `matrix`.
AxisBox Placed(const Matrix4& matrix, const AxisBox& box) {
    if (box.IsEmpty()) {
        return box;
    }
    AxisBox placed;
    for (int row = 0; row < 3; ++row) {
        double low = matrix[12 + row];
        double high = low;
        for (int axis = 0; axis < 3; ++axis) {
            const double a = matrix[4 * axis + row];
            const double toLow = a * box.low[axis];
            const double toHigh = a * box.high[axis];
            low += std::min(toLow, toHigh);
            high += std::max(toLow, toHigh);
        }
        placed.low[row] = static_cast<float>(low);
        placed.high[row] = static_cast<float>(high);
    }
    return placed;
}

// How much the matrix can stretch a change of a box's sides: the largest sum of the absolute
// values of a row.
double Stretch(const Matrix4& matrix) {
    double most = 0.0;
    for (int row = 0; row < 3; ++row) {
        double sum = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            sum += std::abs(static_cast<double>(matrix[4 * axis + row]));
        }
        most = std::max(most, sum);
    }
    return most;
}

double Change(const AxisBox& from, const AxisBox& to) {
    if (from.IsEmpty() || to.IsEmpty()) {
        return from.IsEmpty() == to.IsEmpty() ? 0.0 : std::numeric_limits<double>::infinity();
    }
    double change = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        change = std::max({change, std::abs(static_cast<double>(to.low[axis]) - from.low[axis]),
                           std::abs(static_cast<double>(to.high[axis]) - from.high[axis])});
    }
    return change;
}

AxisBox Widened(const AxisBox& box, double by) {
    if (box.IsEmpty()) {
        return box;
    }
    double size = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        size = std::max(size, static_cast<double>(box.high[axis]) - box.low[axis]);
    }
    const double margin = by + std::max(roundingShare * size, leastRounding);
    AxisBox widened = box;
    for (int axis = 0; axis < 3; ++axis) {
        widened.low[axis] = static_cast<float>(box.low[axis] - margin);
        widened.high[axis] = static_cast<float>(box.high[axis] + margin);
    }
    return widened;
}

}  // namespace

void SymbolReach::Update(const WorldDefinition& world) {
    const bool learnt = std::any_of(waitingFor.begin(), waitingFor.end(),
                                    [](const Symbol* symbol) { return symbol->DrawExtent(); });
    if (stale || learnt) {
        Compute(world);
        stale = false;
    }
}

void SymbolReach::Compute(const WorldDefinition& world) {
    const std::vector<Symbol*>& symbols = world.Symbols();
    indexOf.clear();
    waitingFor.clear();
    std::vector<AxisBox> own(symbols.size());
    known.assign(symbols.size(), 1);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        indexOf.emplace(symbols[i], i);
        const std::optional<AxisBox> extent = symbols[i]->DrawExtent();
        if (extent) {
            own[i] = *extent;
        } else {
            known[i] = 0;
            waitingFor.push_back(symbols[i]);
        }
    }
    SpreadUnknown(world);
    const double contraction = Contraction(world);
    std::vector<AxisBox> before;
    double change = Iterate(world, own, before);
    if (change > 0.0 && !(contraction < slowestContraction)) {
        // Still growing without a bound: so is everything that grows into it.
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            if (Change(before[i], boxes[i]) > 0.0) {
                known[i] = 0;
            }
        }
        SpreadUnknown(world);
        change = 0.0;
    }
    // What the iteration has yet to grow is at most its last step times c / (1 - c).
    const double remaining = change > 0.0 ? change * contraction / (1.0 - contraction) : 0.0;
    for (AxisBox& box : boxes) {
        box = Widened(box, remaining);
    }
}

void SymbolReach::SpreadUnknown(const WorldDefinition& world) {
    const std::vector<Symbol*>& symbols = world.Symbols();
    const auto childKnown = [this](const ProductionChild& child) {
        const auto found = indexOf.find(child.symbol);
        return found != indexOf.end() && known[found->second] != 0;
    };
    for (bool spread = true; spread;) {
        spread = false;
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            if (known[i] == 0) {
                continue;
            }
            for (const Production* production : symbols[i]->OwnProductions()) {
                const auto& children = production->Children();
                if (!std::all_of(children.begin(), children.end(), childKnown)) {
                    known[i] = 0;
                    spread = true;
                    break;
                }
            }
        }
    }
}

double SymbolReach::Contraction(const WorldDefinition& world) const {
    double contraction = 0.0;
    for (const Symbol* symbol : world.Symbols()) {
        for (const Production* production : symbol->OwnProductions()) {
            for (const ProductionChild& child : production->Children()) {
                contraction = std::max(contraction, Stretch(child.matrix));
            }
        }
    }
    return contraction;
}

double SymbolReach::Iterate(const WorldDefinition& world, const std::vector<AxisBox>& own,
                            std::vector<AxisBox>& before) {
    const std::vector<Symbol*>& symbols = world.Symbols();
    boxes = own;
    before.resize(symbols.size());
    double change = 0.0;
    for (int iteration = 0; iteration < mostIterations; ++iteration) {
        before.swap(boxes);
        change = 0.0;
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            boxes[i] = own[i];
            if (known[i] == 0) {
                continue;
            }
            for (const Production* production : symbols[i]->OwnProductions()) {
                for (const ProductionChild& child : production->Children()) {
                    boxes[i].Join(Placed(child.matrix, before[indexOf.at(child.symbol)]));
                }
            }
            change = std::max(change, Change(before[i], boxes[i]));
        }
        if (change == 0.0) {
            break;
        }
    }
    return change;
}
