#include "exploration/SymbolReach.h"

#include "world/Production.h"
#include "world/Symbol.h"
#include "world/WorldDefinition.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Iterations beyond which a reach still growing is bounded by the contraction, not found; they
// are counted in rounds of as many steps as the contraction is found for, at most this many.
constexpr int mostIterations = 128;
constexpr int mostRoundSteps = 16;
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
    const Contraction contraction = Contract(world);
    std::vector<AxisBox> before;
    double change = Iterate(world, own, contraction.steps, before);
    if (change > 0.0 && !(contraction.factor < slowestContraction)) {
        // Still growing without a bound: so is everything that grows into it.
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            if (Change(before[i], boxes[i]) > 0.0) {
                known[i] = 0;
            }
        }
        SpreadUnknown(world);
        change = 0.0;
    }
    // What the iteration has yet to grow is at most its last round's growth times c / (1 - c).
    const double remaining =
        change > 0.0 ? change * contraction.factor / (1.0 - contraction.factor) : 0.0;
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

SymbolReach::Contraction SymbolReach::Contract(const WorldDefinition& world) const {
    // The most a path of k placements down from each symbol stretches, for k = 1, 2, ...: a
    // cycle through a placement that does not shrink can still shrink as a whole.
    const std::vector<Symbol*>& symbols = world.Symbols();
    std::vector<double> paths(symbols.size(), 1.0), longer(symbols.size());
    Contraction contraction;
    for (int steps = 1; steps <= mostRoundSteps; ++steps) {
        contraction = {steps, 0.0};
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            longer[i] = 0.0;
            for (const Production* production : symbols[i]->OwnProductions()) {
                for (const ProductionChild& child : production->Children()) {
                    const auto found = indexOf.find(child.symbol);
                    const double after = found != indexOf.end() ? paths[found->second] : 1.0;
                    longer[i] = std::max(longer[i], Stretch(child.matrix) * after);
                }
            }
            contraction.factor = std::max(contraction.factor, longer[i]);
        }
        paths.swap(longer);
        if (contraction.factor < slowestContraction) {
            break;
        }
    }
    return contraction;
}

double SymbolReach::Iterate(const WorldDefinition& world, const std::vector<AxisBox>& own,
                            int roundSteps, std::vector<AxisBox>& before) {
    const std::vector<Symbol*>& symbols = world.Symbols();
    boxes = own;
    std::vector<AxisBox> next(symbols.size());
    double change = 0.0;
    for (int step = 0; step < mostIterations; ++step) {
        if (step % roundSteps == 0) {
            before = boxes;
        }
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            next[i] = own[i];
            if (known[i] == 0) {
                continue;
            }
            for (const Production* production : symbols[i]->OwnProductions()) {
                for (const ProductionChild& child : production->Children()) {
                    next[i].Join(Placed(child.matrix, boxes[indexOf.at(child.symbol)]));
                }
            }
        }
        boxes.swap(next);
        if ((step + 1) % roundSteps == 0) {
            change = 0.0;
            for (std::size_t i = 0; i < symbols.size(); ++i) {
                change = std::max(change, Change(before[i], boxes[i]));
            }
            if (change == 0.0) {
                break;
            }
        }
    }
    return change;
}
