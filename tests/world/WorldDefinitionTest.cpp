/*
 * Checks the graph of symbols and productions: who owns a production, which productions use a
 * symbol as a child, and what is kept for a child's matrix. The tests build small graphs in the
 * fixture's world through NewSymbol and NewProduction, change them, and compare the lists and sets
 * on both sides of a link. A production appears among its left symbol's own productions and, once
 * however often it uses a symbol, among that symbol's referencing ones. The last test covers child
 * indices out of range.
 */
#include "world/WorldDefinition.h"

#include "foundation/Check.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class WorldDefinitionTest : public testing::Test {
protected:
    Symbol* NewSymbol() { return world.AddSymbol(std::make_unique<Symbol>()); }

    // The children are put in before the production joins the world, so their links come from
    // AddProduction; a child added to the returned production later has to be linked by AddChild
    // itself.
    Production* NewProduction(Symbol* lhs, std::initializer_list<Symbol*> children) {
        auto production = std::make_unique<Production>(lhs, NoFade);
        for (Symbol* child : children) {
            production->AddChild(Matrix4::UniformScale(0.5f), child);
        }
        return world.AddProduction(std::move(production));
    }

    // The fixture is constructed anew for each test, so no symbols or links carry over between
    // tests.
    WorldDefinition world{nullptr};
};

TEST_F(WorldDefinitionTest, NewSymbolHasDefaultThresholdAndDrawsNothing) {
    Symbol symbol;
    EXPECT_EQ(symbol.Threshold(), 0.02f);
    EXPECT_FALSE(symbol.GetDrawAction());
    Matrix4 identity = Matrix4::Identity();
    // The frame is null, so a symbol without a draw action must return without touching it.
    symbol.Draw(nullptr, &identity, 1.0f, 0, false);
}

TEST_F(WorldDefinitionTest, DrawActionReceivesItsArgumentsUnchanged) {
    Symbol symbol;
    Matrix4 matrix = Matrix4::Translation(1, 2, 3);
    const Matrix4* seen = nullptr;
    float seenAlpha = 0;
    int seenLevel = 0;
    bool seenLines = false;
    symbol.SetDrawAction([&](GraphicsFrame*, const Matrix4* m, float alpha, int level, bool lines) {
        seen = m;
        seenAlpha = alpha;
        seenLevel = level;
        seenLines = lines;
    });
    symbol.Draw(nullptr, &matrix, 0.25f, 7, true);
    // Compares addresses: the action gets the caller's matrix itself, not a copy.
    EXPECT_EQ(seen, &matrix);
    EXPECT_EQ(seenAlpha, 0.25f);
    EXPECT_EQ(seenLevel, 7);
    EXPECT_TRUE(seenLines);
}

TEST_F(WorldDefinitionTest, SymbolsAndProductionsKeepInsertionOrderAndMembership) {
    Symbol* a = NewSymbol();
    Symbol* b = NewSymbol();
    // The first production belongs to the second symbol, so a list grouped by symbol would differ
    // from insertion order.
    Production* first = NewProduction(b, {});
    Production* second = NewProduction(a, {});
    EXPECT_EQ(world.Symbols(), (std::vector<Symbol*>{a, b}));
    EXPECT_EQ(world.SymbolSet(), (std::set<Symbol*>{a, b}));
    EXPECT_EQ(world.Productions(), (std::vector<Production*>{first, second}));
    EXPECT_EQ(world.ProductionSet(), (std::set<Production*>{first, second}));
    EXPECT_EQ(b->OwnProductions(), std::vector<Production*>{first});
    EXPECT_EQ(a->OwnProductions(), std::vector<Production*>{second});
}

TEST_F(WorldDefinitionTest, ProductionUsingOneSymbolManyTimesIsLinkedOnce) {
    Symbol* a = NewSymbol();
    Symbol* b = NewSymbol();
    Production* production = NewProduction(a, {b, b, b});
    EXPECT_EQ(b->ReferencingProductions(), std::vector<Production*>{production});
    EXPECT_EQ(b->ReferencingProductionSet().size(), 1u);

    // Removing index 1 and then 0 leaves one of the three uses of b, so the link must stay; it
    // goes with the last use.
    production->RemoveChild(1);
    production->RemoveChild(0);
    EXPECT_EQ(b->ReferencingProductions(), std::vector<Production*>{production});
    production->RemoveChild(0);
    EXPECT_TRUE(b->ReferencingProductions().empty());
    EXPECT_TRUE(b->ReferencingProductionSet().empty());
}

TEST_F(WorldDefinitionTest, ChildAddedAfterJoiningTheWorldLinksItsSymbol) {
    Symbol* a = NewSymbol();
    Symbol* b = NewSymbol();
    Production* production = NewProduction(a, {});
    production->AddChild(Matrix4::Identity(), b);
    production->AddChild(Matrix4::Identity(), b);
    EXPECT_EQ(b->ReferencingProductions(), std::vector<Production*>{production});
    EXPECT_EQ(production->Children().size(), 2u);
}

TEST_F(WorldDefinitionTest, SelfReferencingProductionIsOwnAndReferencing) {
    Symbol* a = NewSymbol();
    Production* production = NewProduction(a, {a});
    EXPECT_EQ(a->OwnProductions(), std::vector<Production*>{production});
    EXPECT_EQ(a->ReferencingProductions(), std::vector<Production*>{production});
}

TEST_F(WorldDefinitionTest, RemovingProductionUnlinksItEverywhere) {
    Symbol* a = NewSymbol();
    Symbol* b = NewSymbol();
    Symbol* c = NewSymbol();
    Production* kept = NewProduction(a, {c});
    // This production uses b twice and shares c with the kept one: b must lose its link
    // completely, c just one of two.
    Production* removed = NewProduction(a, {b, c, b});
    world.RemoveProduction(removed);

    EXPECT_EQ(world.Productions(), std::vector<Production*>{kept});
    EXPECT_EQ(world.ProductionSet(), std::set<Production*>{kept});
    EXPECT_EQ(a->OwnProductions(), std::vector<Production*>{kept});
    EXPECT_EQ(a->OwnProductionSet(), std::set<Production*>{kept});
    EXPECT_TRUE(b->ReferencingProductions().empty());
    EXPECT_EQ(c->ReferencingProductions(), std::vector<Production*>{kept});

    // By now no production refers to b.
    world.RemoveSymbol(b);
    EXPECT_EQ(world.Symbols(), (std::vector<Symbol*>{a, c}));
    EXPECT_EQ(world.SymbolSet(), (std::set<Symbol*>{a, c}));
}

TEST_F(WorldDefinitionTest, ReferencingListKeepsLinkOrder) {
    Symbol* a = NewSymbol();
    Symbol* b = NewSymbol();
    Production* first = NewProduction(a, {b});
    // This one is both owned and referenced by b, and sits in the middle so that its removal shows
    // whether the others keep their order.
    Production* second = NewProduction(b, {b});
    Production* third = NewProduction(a, {a, b});
    EXPECT_EQ(b->ReferencingProductions(), (std::vector<Production*>{first, second, third}));
    world.RemoveProduction(second);
    EXPECT_EQ(b->ReferencingProductions(), (std::vector<Production*>{first, third}));
}

TEST_F(WorldDefinitionTest, IdentityChildHasIdentityInverseAndUnitRoots) {
    ProductionChild child(Matrix4::Identity(), nullptr);
    EXPECT_EQ(child.inverse, Matrix4::Identity());
    for (const std::complex<double>& root : child.characteristicRoots) {
        EXPECT_NEAR(std::abs(root), 1.0, 1e-12);
    }
}

TEST_F(WorldDefinitionTest, SetChildMatrixRecomputesInverseAndRootsKeepingSymbol) {
    Symbol* a = NewSymbol();
    Symbol* b = NewSymbol();
    Production* production = NewProduction(a, {b});
    Matrix4 placed = Multiply(Matrix4::Translation(0.25f, 0, 0), Matrix4::UniformScale(0.25f));
    production->SetChildMatrix(0, placed);

    const ProductionChild& child = production->Children()[0];
    EXPECT_EQ(child.symbol, b);
    EXPECT_EQ(child.matrix, placed);
    EXPECT_EQ(child.inverse, Inverse(placed));
    // As a 4x4 matrix, placed would also have the eigenvalue 1 from its bottom row. Expecting 0.25
    // throughout means that the roots belong to the 3x3 part, without the translation.
    for (const std::complex<double>& root : child.characteristicRoots) {
        EXPECT_NEAR(std::abs(root), 0.25, 1e-9);
    }
}

}  // namespace

// With the checks compiled out, a bad index would not stop the program in the way expected here,
// so the test is skipped.
TEST_F(WorldDefinitionTest, ChildIndexOutsideTheProductionStopsTheCheckedBuild) {
    if (!checksEnabled) {
        GTEST_SKIP() << "checks are compiled out of this build";
    }
    Symbol* a = NewSymbol();
    Production* production = NewProduction(a, {a});
    // A death test runs its statement in a child process, so the production still has one child
    // for the next two. The pattern is a regular expression, hence the escaped parentheses; the
    // message gives the index and then the size.
    EXPECT_DEATH(production->InsertChild(2, Matrix4::Identity(), a),
                 "index, children.size\\(\\): 2, 1");
    EXPECT_DEATH(production->SetChildMatrix(-1, Matrix4::Identity()),
                 "index, children.size\\(\\): -1, 1");
    EXPECT_DEATH(production->RemoveChild(1), "index, children.size\\(\\): 1, 1");
}
