#include "exploration/InstanceTree.h"

#include "rendering/GraphicsFrame.h"
#include "world/WorldDefinition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Puts the unit cube at low corner (x, y, z) with side scale: Placed(0.25, 0.25, 0.25, 0.5) spans
// 0.25 to 0.75 and shares its parent's centre.
Matrix4 Placed(float x, float y, float z, float scale) {
    return Multiply(Matrix4::Translation(x, y, z), Matrix4::UniformScale(scale));
}

class InstanceTreeTest : public testing::Test {
protected:
    struct Draw {
        Symbol* symbol;
        int scaleLevel;
        Matrix4 modelView;
    };

    Symbol* NewSymbol(float threshold) {
        Symbol* symbol = world.AddSymbol(std::make_unique<Symbol>());
        symbol->SetThreshold(threshold);
        symbol->SetDrawAction(
            [this, symbol](GraphicsFrame*, const Matrix4* m, float, int level, bool) {
                draws.push_back({symbol, level, *m});
            });
        return symbol;
    }

    // A symbol that always expands into eight copies of itself, one in each octant of its cube.
    Symbol* NewSymbolInItsOctants() {
        Symbol* symbol = NewSymbol(0.0f);
        std::vector<std::pair<Matrix4, Symbol*>> octants;
        for (int i = 0; i < 8; ++i) {
            octants.push_back(
                {Placed(0.5f * (i & 1), 0.5f * ((i >> 1) & 1), 0.5f * (i >> 2), 0.5f), symbol});
        }
        NewProduction(symbol, octants);
        return symbol;
    }

    Production* NewProduction(Symbol* lhs, std::vector<std::pair<Matrix4, Symbol*>> children) {
        auto production = std::make_unique<Production>(lhs, NoFade);
        for (const auto& [matrix, symbol] : children) {
            production->AddChild(matrix, symbol);
        }
        return world.AddProduction(std::move(production));
    }

    // Starts each update with a new candidate and no draws, so both describe the last call alone.
    // The candidate is a member because tests read it after the local context is gone.
    void Update(InstanceTree& tree, const Matrix4& view) {
        candidate = std::make_unique<CameraNodeCandidate>();
        ExpansionContext context{candidate.get(), &parameters};
        draws.clear();
        tree.Update(view, &context);
    }

    static int IndexInParent(const InstanceNode* node) {
        // Needs a node with a parent; siblings lie in one array, so the pointer difference is the
        // index.
        return static_cast<int>(node - node->parent->children);
    }

    WorldDefinition world{nullptr};
    RenderParameters parameters{nullptr, Matrix4::Perspective(45.0f, 4.0f / 3.0f, 0.001f, 600.0f),
                                0.0f};
    std::unique_ptr<CameraNodeCandidate> candidate;
    std::vector<Draw> draws;
};

TEST_F(InstanceTreeTest, StartSymbolThatNoProductionUsesStaysTheTop) {
    Symbol* start = NewSymbol(0.02f);
    Symbol* leaf = NewSymbol(0.02f);
    NewProduction(start, {{Placed(0.25f, 0.25f, 0.25f, 0.5f), leaf}});
    InstanceTree tree(&world, 100, start);
    // No production has the start symbol among its children, so none can serve as its parent,
    // however far the eye moves away.
    for (float away : {0.0f, 5.0f, 50.0f, 500.0f}) {
        Update(tree, Matrix4::Translation(away, -away, -away));
        ASSERT_NE(tree.CameraNode(), nullptr);
        EXPECT_EQ(tree.CameraNode()->symbol, start);
        EXPECT_EQ(tree.CameraNode()->parent, nullptr) << "no parent invented at " << away;
    }
}

TEST_F(InstanceTreeTest, WithoutAStartSymbolTheFirstSymbolAddedStarts) {
    std::vector<std::unique_ptr<Symbol>> symbols;
    for (int i = 0; i < 4; ++i) {
        symbols.push_back(std::make_unique<Symbol>());
    }
    // Highest address first, so the first added is the last in address order.
    std::sort(symbols.begin(), symbols.end(), std::greater<>());
    for (auto& symbol : symbols) {
        world.AddSymbol(std::move(symbol));
    }
    InstanceTree tree(&world, 100, nullptr);
    EXPECT_EQ(tree.CameraNode()->symbol, world.Symbols().front());
}

TEST_F(InstanceTreeTest, InventedParentPlacesTheNodeAtTheOccurrenceNearestItsCentre) {
    Symbol* node = NewSymbol(0.02f);
    Symbol* other = NewSymbol(0.02f);
    Symbol* parent = NewSymbol(0.02f);
    // With the view's fourth column at the origin, A · p is each child's translation: index 2
    // and 3 both put it at the centre, and the other symbol's child there does not count.
    NewProduction(parent, {{Placed(0.0f, 0.0f, 0.0f, 0.5f), node},
                           {Placed(0.5f, 0.5f, 0.5f, 0.5f), other},
                           {Placed(0.5f, 0.5f, 0.5f, 0.25f), node},
                           {Placed(0.5f, 0.5f, 0.5f, 0.5f), node}});
    InstanceTree tree(&world, 1000, node);
    Update(tree, Matrix4::Identity());

    const InstanceNode* camera = tree.CameraNode();
    ASSERT_NE(camera->parent, nullptr);
    EXPECT_EQ(camera->parent->symbol, parent);
    EXPECT_EQ(camera->parent->parent, nullptr) << "the parent's symbol is used by nothing";
    // Index 0 lies about 0.866 from the centre and index 1 holds another symbol; 2 and 3 tie, and
    // the first of them is kept.
    EXPECT_EQ(IndexInParent(camera), 2);
    EXPECT_EQ(camera->symbol, node);
}

TEST_F(InstanceTreeTest, NineHalvingStepsUpRaiseTheScaleLevel) {
    // A huge threshold and a projection that keeps every area finite draw every node visited;
    // only the path keeps the chain expanded. All the nodes are concentric around the eye.
    Symbol* a = NewSymbol(1e30f);
    NewProduction(a, {{Placed(0.25f, 0.25f, 0.25f, 0.5f), a}});
    InstanceTree tree(&world, 1000, a);
    parameters.projection = Matrix4::Identity();
    Update(tree, Matrix4::Translation(-0.5f, -0.5f, -0.5f));

    // From the top: 18 ancestors (the 18th at level 2, the 9th to 17th at level 1), the camera
    // node's first 8 ancestors, the camera node and its one child at level 0.
    ASSERT_EQ(draws.size(), 20u);
    EXPECT_EQ(draws[0].scaleLevel, 2);
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(draws[i].scaleLevel, 1) << "draw " << i;
    }
    for (int i = 10; i < 20; ++i) {
        EXPECT_EQ(draws[i].scaleLevel, 0) << "draw " << i;
    }
    // The ninth ancestor is 512 times the camera node; renormalised by 1/512 it is back to 1.
    EXPECT_FLOAT_EQ(draws[9].modelView[0], 1.0f);
    EXPECT_EQ(draws[9].modelView[15], 1.0f);
    EXPECT_FLOAT_EQ(draws[10].modelView[0], 256.0f);

    // The frame keeps how far each level was shrunk, for the files that undo it.
    GraphicsFrame frame(4, 4);
    parameters.frame = &frame;
    // The same view again, now with a frame to write to. Level 1 was shrunk by 2^9 = 512 and level
    // 2 by that twice, 262144; level 3 is not reached and stays at 1.
    Update(tree, Matrix4::Translation(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(frame.LevelScale(0), 1.0);
    EXPECT_EQ(frame.LevelScale(1), 512.0);
    EXPECT_EQ(frame.LevelScale(2), 512.0 * 512.0);
    EXPECT_EQ(frame.LevelScale(3), 1.0);
    frame.Clear();
    EXPECT_EQ(frame.LevelScale(1), 1.0);
}

TEST_F(InstanceTreeTest, ZeroChildProductionExpandsToNothing) {
    Symbol* a = NewSymbol(0.0f);
    NewProduction(a, {});
    InstanceTree tree(&world, 10, a);
    Update(tree, Matrix4::Translation(-0.5f, -0.5f, -3.0f));
    const InstanceNode* camera = tree.CameraNode();
    // Being expanded does not imply having children, so code that reads children must go by
    // childCount and not by expanded alone.
    EXPECT_TRUE(camera->expanded);
    EXPECT_EQ(camera->childCount, 0);
    EXPECT_FALSE(camera->onPath);
}

TEST_F(InstanceTreeTest, RerootChangesFrameBetweenParentAndChild) {
    Symbol* a = NewSymbol(0.02f);
    Symbol* b = NewSymbol(0.02f);
    NewProduction(a, {{Placed(0.25f, 0.0f, 0.0f, 0.5f), b}});
    InstanceTree tree(&world, 100, a);
    Update(tree, Matrix4::Translation(-0.5f, -0.5f, -3.0f));

    InstanceNode* top = tree.CameraNode();
    // Rerooting to the current camera node or to null changes nothing and returns the identity, so
    // a caller may pass on a candidate that found no node.
    EXPECT_EQ(tree.Reroot(top), Matrix4::Identity());
    EXPECT_EQ(tree.Reroot(nullptr), Matrix4::Identity());
    EXPECT_EQ(tree.CameraNode(), top);

    ASSERT_TRUE(top->expanded);
    InstanceNode* child = &top->children[0];
    const Matrix4 down = tree.Reroot(child);
    EXPECT_EQ(tree.CameraNode(), child);
    // A point of the parent lands on the same place in the child's coordinates.
    const Vector4 inChild = down * Vector4{0.5f, 0.5f, 0.5f, 1.0f};
    // The child starts at (0.25, 0, 0) with side 0.5, so x becomes (0.5 - 0.25) / 0.5 = 0.5 and y
    // and z become 0.5 / 0.5 = 1. These numbers are exact in binary, hence the exact comparison.
    EXPECT_EQ(inChild, (Vector4{0.5f, 1.0f, 1.0f, 1.0f}));

    const Matrix4 up = tree.Reroot(top);
    const Vector4 back = up * inChild;
    EXPECT_NEAR(back.x, 0.5f, 1e-6f);
    EXPECT_NEAR(back.y, 0.5f, 1e-6f);
    EXPECT_NEAR(back.z, 0.5f, 1e-6f);
}

TEST_F(InstanceTreeTest, CandidateIsTheSmallestNodeAroundTheEye) {
    Symbol* a = NewSymbol(0.0f);
    NewProduction(a, {{Placed(0.0f, 0.0f, 0.0f, 0.5f), a}, {Placed(0.5f, 0.5f, 0.5f, 0.5f), a}});
    InstanceTree tree(&world, 10000, a);
    // The eye at (0.6, 0.6, 0.6) of the camera node: inside child 1, then its child 0, ...
    Update(tree, Matrix4::Translation(-0.6f, -0.6f, -0.6f));
    ASSERT_NE(candidate->node, nullptr);
    const InstanceNode* chosen = candidate->node;
    int depth = 0;
    for (const InstanceNode* n = chosen; n != tree.CameraNode(); n = n->parent) {
        ASSERT_NE(n->parent, nullptr) << "the candidate lies below the camera node";
        ++depth;
    }
    EXPECT_GT(depth, 3);
    // Climbs from the candidate to the node just below the camera node. The eye's 0.6 lies in
    // child 1, where it becomes (0.6 - 0.5) / 0.5 = 0.2, then 0.4, 0.8 and 0.6 again, so at every
    // depth some child holds the eye.
    EXPECT_EQ(IndexInParent(chosen->parent == tree.CameraNode() ? chosen : [&] {
                  const InstanceNode* n = chosen;
                  while (n->parent != tree.CameraNode()) {
                      n = n->parent;
                  }
                  return n;
              }()),
              1);
}

TEST_F(InstanceTreeTest, FullGeneralPoolStillReachesTheCameraNode) {
    Symbol* a = NewSymbolInItsOctants();
    InstanceTree tree(&world, 20, a);
    for (int frame = 0; frame < 5; ++frame) {
        Update(tree, Matrix4::Translation(-0.3f, -0.3f, -0.3f));
        ASSERT_NE(tree.CameraNode(), nullptr);
        EXPECT_LE(tree.CurrentBuffer().general.Used(), 20u);
        EXPECT_LE(tree.CurrentBuffer().path.Used(), tree.CurrentBuffer().path.Capacity());
        tree.Reroot(candidate->node);
    }
}

// Once stopped, a frame's growth ends soon after its first visits, but still reaches the camera
// node; the next frame grows whole again.
TEST_F(InstanceTreeTest, AStoppedFrameGrowsOnlyTheCameraNodesLineBeyondItsFirstVisits) {
    constexpr std::size_t capacity = 400000;
    // What is left of the walk when the stop is seen: the siblings still to visit on each of
    // its levels, and the children of the camera node's line.
    constexpr std::size_t leftOver = 2 * 8 * InstanceTree::MaxDepth;
    Symbol* a = NewSymbolInItsOctants();
    InstanceTree tree(&world, capacity, a);
    const Matrix4 view = Matrix4::Translation(-0.3f, -0.3f, -0.3f);
    Update(tree, view);
    const std::size_t whole = tree.VisitedCount();
    ASSERT_GT(whole, InstanceTree::WholeVisits + leftOver);
    tree.Reroot(candidate->node);

    const std::atomic<bool> stop = true;
    candidate = std::make_unique<CameraNodeCandidate>();
    ExpansionContext stopped{candidate.get(), &parameters, nullptr, &stop};
    tree.Update(view, &stopped);
    EXPECT_GT(tree.VisitedCount(), InstanceTree::WholeVisits);
    EXPECT_LE(tree.VisitedCount(), InstanceTree::WholeVisits + leftOver);
    ASSERT_NE(tree.CameraNode(), nullptr);
    tree.Reroot(candidate->node);

    Update(tree, view);
    EXPECT_EQ(tree.VisitedCount(), whole);
}

TEST_F(InstanceTreeTest, ProductionsAreChosenWithTheDefaultRandomSequence) {
    Symbol* a = NewSymbol(0.02f);
    Production* first = NewProduction(a, {});
    Production* second = NewProduction(a, {});
    InstanceTree tree(&world, 10, a);
    RandomSequence sequence;
    sequence.Next();  // the start node's choice
    // The tree's sequence and the local one start alike and must stay in step: one number went to
    // the start node, the next decides here, and an even one picks the production added first.
    EXPECT_EQ(tree.ChooseProduction(a), sequence.Next() % 2 == 0 ? first : second);
    // A symbol without productions has nothing to choose from and yields null.
    EXPECT_EQ(tree.ChooseProduction(NewSymbol(0.02f)), nullptr);
}

}  // namespace
