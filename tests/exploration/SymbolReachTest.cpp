/*
 * Checks the box that SymbolReach computes around all that a symbol and its descendants draw. Each
 * test builds a small world of symbols and productions, calls Update and then asks Of for the box,
 * which is null when no bound exists or an extent is unknown. The expected box comes from Drawn, a
 * plain recursion over the productions that is cut off at a given depth. The last test covers what
 * a later Update notices by itself and what needs Invalidate first.
 */
#include "exploration/SymbolReach.h"

#include "world/Production.h"
#include "world/WorldDefinition.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Scales first and moves afterwards: the unit cube under Placed(2, 0, 0, 0.5) covers x in [2,
// 2.5].
Matrix4 Placed(float x, float y, float z, float scale) {
    return Multiply(Matrix4::Translation(x, y, z), Matrix4::UniformScale(scale));
}

constexpr AxisBox unitCube{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};

class SymbolReachTest : public testing::Test {
protected:
    // A symbol drawing `extent`, or, without one, a symbol whose extent is not known.
    Symbol* NewSymbol(std::optional<AxisBox> extent = unitCube) {
        Symbol* symbol = world.AddSymbol(std::make_unique<Symbol>());
        // An empty ExtentAction stands for an unknown extent. That differs from an action
        // returning an empty AxisBox, which says that the symbol is known to draw nothing.
        symbol->SetDrawAction(
            [](GraphicsFrame*, const Matrix4*, float, int, bool) {},
            extent ? Symbol::ExtentAction([extent] { return extent; }) : Symbol::ExtentAction());
        return symbol;
    }

    void NewProduction(Symbol* lhs, std::vector<std::pair<Matrix4, Symbol*>> children) {
        auto production = std::make_unique<Production>(lhs, NoFade);
        for (const auto& [matrix, symbol] : children) {
            production->AddChild(matrix, symbol);
        }
        world.AddProduction(std::move(production));
    }

    // The box around what the instances of `symbol` draw down to `depth` generations, every
    // production taken.
    AxisBox Drawn(const Symbol* symbol, const Matrix4& placed, int depth) const {
        AxisBox drawn;
        const std::optional<AxisBox> own = symbol->DrawExtent();
        // The bits of `corner` pick low or high for x, y and z: corner 5 is binary 101, so high x,
        // low y, high z.
        for (int corner = 0; corner < 8 && own && !own->IsEmpty(); ++corner) {
            const Vector4 at = placed * Vector4{corner & 1 ? own->high[0] : own->low[0],
                                                corner & 2 ? own->high[1] : own->low[1],
                                                corner & 4 ? own->high[2] : own->low[2], 1.0f};
            drawn.Join(AxisBox{{at.x, at.y, at.z}, {at.x, at.y, at.z}});
        }
        // At depth 0 the list is empty, which ends the recursion even where productions form a
        // cycle.
        for (const Production* production :
             depth > 0 ? symbol->OwnProductions() : std::vector<Production*>{}) {
            for (const ProductionChild& child : production->Children()) {
                drawn.Join(Drawn(child.symbol, Multiply(placed, child.matrix), depth - 1));
            }
        }
        return drawn;
    }

    // The reach holds all that is drawn, and is within `slack` of it.
    void ExpectReachFits(const Symbol* symbol, float slack) {
        const AxisBox* box = reach.Of(symbol);
        // Leaves only this helper, before the null pointer is read; the calling test goes on.
        ASSERT_NE(box, nullptr);
        // Forty halvings bring a shrinking cycle within float precision of its limit. The cost
        // stays low because the symbols checked here have at most one production with one child.
        const AxisBox drawn = Drawn(symbol, Matrix4::Identity(), 40);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_LE(box->low[axis], drawn.low[axis]) << axis;
            EXPECT_GE(box->high[axis], drawn.high[axis]) << axis;
            EXPECT_NEAR(box->low[axis], drawn.low[axis], slack) << axis;
            EXPECT_NEAR(box->high[axis], drawn.high[axis], slack) << axis;
        }
    }

    WorldDefinition world{nullptr};
    SymbolReach reach;
};

TEST_F(SymbolReachTest, ReachHoldsEverythingDescendantsDraw) {
    Symbol* leaf = NewSymbol(AxisBox{{0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f}});
    Symbol* outside = NewSymbol();
    // A child half outside its parent's cube.
    NewProduction(outside, {{Placed(0.75f, 0.0f, 0.0f, 1.0f), leaf}});
    // Shrinking into itself: its reach is the limit, 2 along x.
    Symbol* spiral = NewSymbol();
    NewProduction(spiral, {{Placed(1.0f, 0.0f, 0.0f, 0.5f), spiral}});
    // A cycle whose first placement does not shrink, but whose pair of placements does.
    Symbol* first = NewSymbol();
    // Draws nothing itself, so its box comes from its descendants alone.
    Symbol* second = NewSymbol(AxisBox{});
    NewProduction(first, {{Placed(0.25f, 0.5f, 0.0f, 1.0f), second}});
    // One round maps p to 0.5 p + (0.25, 0.5, 1), so copies of `first` close in on (0.5, 1, 2).
    // Along z they cover [0, 1], [1, 1.5] and so on up to 2.
    NewProduction(second, {{Placed(0.0f, 0.0f, 1.0f, 0.5f), first}});
    reach.Update(world);

    ExpectReachFits(leaf, 1e-3f);
    ExpectReachFits(outside, 1e-3f);
    // The box is widened by 1e-4 of its side, here 1.25 from x = 0 to the leaf's far face at 0.75
    // + 0.5.
    EXPECT_FLOAT_EQ(reach.Of(outside)->high[0], 1.25f + 1e-4f * 1.25f);
    ExpectReachFits(spiral, 1e-3f);
    ExpectReachFits(first, 1e-3f);
    ExpectReachFits(second, 1e-3f);
}

TEST_F(SymbolReachTest, WhatMayGrowWithoutBoundOrDrawsUnknownPlacesHasNoReach) {
    Symbol* endless = NewSymbol();
    NewProduction(endless, {{Placed(1.0f, 0.0f, 0.0f, 1.0f), endless}});
    Symbol* unknown = NewSymbol(std::nullopt);
    Symbol* aboveEndless = NewSymbol();
    // Halving does not help: half of an unbounded box is still unbounded.
    NewProduction(aboveEndless, {{Placed(0.0f, 0.0f, 0.0f, 0.5f), endless}});
    Symbol* aboveUnknown = NewSymbol();
    NewProduction(aboveUnknown, {{Placed(0.0f, 0.0f, 0.0f, 0.5f), unknown}});
    Symbol* apart = NewSymbol();
    // Stays inside its own cube and shows that endless symbols in the same world do not affect
    // unrelated ones.
    NewProduction(apart, {{Placed(0.0f, 0.0f, 0.0f, 0.5f), apart}});
    reach.Update(world);

    for (const Symbol* symbol : {endless, unknown, aboveEndless, aboveUnknown}) {
        EXPECT_EQ(reach.Of(symbol), nullptr);
    }
    ExpectReachFits(apart, 1e-3f);
}

TEST_F(SymbolReachTest, AModelThatFinishesLoadingIsTakenUp) {
    bool loaded = false;
    Symbol* loading = world.AddSymbol(std::make_unique<Symbol>());
    loading->SetDrawAction([](GraphicsFrame*, const Matrix4*, float, int, bool) {},
                           [&loaded] { return loaded ? std::optional(unitCube) : std::nullopt; });
    Symbol* parent = NewSymbol(AxisBox{});
    NewProduction(parent, {{Placed(2.0f, 0.0f, 0.0f, 0.5f), loading}});
    reach.Update(world);
    EXPECT_EQ(reach.Of(parent), nullptr);

    loaded = true;
    // There is no Invalidate here: Update alone has to notice that the extent is now known.
    reach.Update(world);
    ASSERT_NE(reach.Of(parent), nullptr);
    // The parent draws nothing, so the box is the child's [2, 2.5], widened by 1e-4 of its side
    // 0.5.
    EXPECT_FLOAT_EQ(reach.Of(parent)->low[0], 2.0f - 1e-4f * 0.5f);

    // An edited world is taken up once the reach is told.
    NewProduction(parent, {{Placed(-1.0f, 0.0f, 0.0f, 0.5f), loading}});
    reach.Update(world);
    // The edit is not seen yet; with the new child the low side would be near -1.
    EXPECT_FLOAT_EQ(reach.Of(parent)->low[0], 2.0f - 1e-4f * 0.5f);
    reach.Invalidate();
    reach.Update(world);
    // The box now spans [-1, 2.5], and the widening puts its low side strictly below -1.
    EXPECT_LT(reach.Of(parent)->low[0], -1.0f);
}

}  // namespace
