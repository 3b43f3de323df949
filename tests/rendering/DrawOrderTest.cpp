/*
 * Checks the order in which a frame hands out its items for drawing. The first test takes the
 * rules one at a time, with items set up so that a weaker rule, or the order of adding, would
 * often give the opposite result. The second fills a frame with random items and holds each
 * neighbouring pair to DrawOrder, which states the same rules as a direct comparison. A change to
 * the rules therefore has to be made in both the frame's key and DrawOrder.
 */
#include "rendering/DrawOrder.h"

#include "NamedItems.h"
#include "math/Matrix.h"
#include "rendering/GraphicsFrame.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

// Each case adds items 1, 2 (and 3) in that order and expects the listed drawing order.
TEST(DrawOrderTest, FrameOrderFollowsTheRulesInTurn) {
    struct Case {
        std::string rule;
        std::vector<int> expected;
        // A plain function pointer, so the lambdas below cannot capture anything and get the frame
        // as their argument.
        void (*fill)(GraphicsFrame&);
    };
    const std::vector<Case> cases = {
        {"higher scale level first",
         {2, 1},
         [](GraphicsFrame& f) {
             // Level 0 lies nearer, at -1 against -5, so depth alone would put item 1 first.
             Add(f, Item(f, -1.0f, 0), 1);
             Add(f, Item(f, -5.0f, 1), 2);
         }},
        {"opaque before transparent, whatever the depth",
         {2, 1},
         [](GraphicsFrame& f) {
             Add(f, Item(f, -9.0f, 0, 0.5f), 1);
             Add(f, Item(f, -1.0f, 0, 1.0f), 2);
         }},
        {"alpha above one is opaque",
         {2, 1},
         [](GraphicsFrame& f) {
             // Alpha 0.99 already counts as transparent, so the nearer item 1 has to wait for the
             // opaque item 2.
             Add(f, Item(f, -1.0f, 0, 0.99f), 1);
             Add(f, Item(f, -5.0f, 0, 1.7f), 2);
         }},
        {"meshes before lines",
         {2, 1},
         [](GraphicsFrame& f) {
             // At depth 1 the line comes before the mesh at -1 by depth, so only its kind can put
             // it last.
             DrawItem line = Item(f, 1.0f);
             line.kind = DrawItem::lineKind;
             line.mesh = nullptr;
             Add(f, line, 1);
             Add(f, Item(f, -1.0f), 2);
         }},
        {"smaller material key before depth",
         {2, 1},
         [](GraphicsFrame& f) {
             // The item with the second material sits at -1 and the one with the first at -5.
             // Nearest first would draw item 1 first; the material key overrules that.
             DrawItem far = Item(f, -1.0f);
             far.material = &keyedMaterials[1];
             DrawItem near = Item(f, -5.0f);
             near.material = &keyedMaterials[0];
             Add(f, far, 1);
             Add(f, near, 2);
         }},
        {"opaque nearest first",
         {2, 3, 1},
         [](GraphicsFrame& f) {
             Add(f, Item(f, -9.0f), 1);
             Add(f, Item(f, -1.0f), 2);
             Add(f, Item(f, -5.0f), 3);
         }},
        {"transparent farthest first",
         {1, 3, 2},
         [](GraphicsFrame& f) {
             Add(f, Item(f, -9.0f, 0, 0.5f), 1);
             Add(f, Item(f, -1.0f, 0, 0.5f), 2);
             Add(f, Item(f, -5.0f, 0, 0.5f), 3);
         }},
        {"depth before mesh",
         {2, 1},
         [](GraphicsFrame& f) {
             // Item 1 has the mesh that sorts first but is farther away, so depth must be compared
             // before the mesh.
             DrawItem first = Item(f, -5.0f);
             first.mesh = &keyedMeshes[0];
             DrawItem second = Item(f, -1.0f);
             second.mesh = &keyedMeshes[1];
             Add(f, first, 1);
             Add(f, second, 2);
         }},
        {"equal depth groups by mesh, then triangles before lines",
         {3, 2, 1},
         [](GraphicsFrame& f) {
             // All three share one matrix and so have exactly the same depth. They are added in
             // the reverse of the expected order, so keeping the order of adding would fail.
             DrawItem item = Item(f, -2.0f);
             item.mesh = &keyedMeshes[1];
             Add(f, item, 1);
             item.mesh = &keyedMeshes[0];
             item.asLines = true;
             Add(f, item, 2);
             item.asLines = false;
             Add(f, item, 3);
         }},
        {"minus zero is the same depth as zero",
         {2, 1},
         [](GraphicsFrame& f) {
             // The two zeros compare equal but differ in their sign bit. A key made from the raw
             // bits would tell them apart and never get to the mesh, which is what puts item 2
             // first here.
             DrawItem item = Item(f, 0.0f);
             item.mesh = &keyedMeshes[1];
             Add(f, item, 1);
             DrawItem other = Item(f, -0.0f);
             other.mesh = &keyedMeshes[0];
             Add(f, other, 2);
         }},
        {"equal lines in the order they were added",
         {1, 2},
         [](GraphicsFrame& f) {
             // The meshes set on these lines would give the order 2, 1 if they were compared; for
             // lines they must be ignored.
             DrawItem line = Item(f, -1.0f);
             line.kind = DrawItem::lineKind;
             line.mesh = &keyedMeshes[1];
             Add(f, line, 1);
             line.mesh = &keyedMeshes[0];
             Add(f, line, 2);
         }},
    };
    for (const Case& c : cases) {
        GraphicsFrame frame(8, 8);
        c.fill(frame);
        EXPECT_EQ(Names(frame), c.expected) << c.rule;
    }
}

// The frame orders by a compact key; this holds it to the rules themselves over many mixes.
TEST(DrawOrderTest, FrameOrderAgreesWithDrawOrderOnRandomMixes) {
    // A fixed seed gives the same mix in each run, so a failure can be repeated.
    std::mt19937 random(7);
    auto pick = [&](int count) { return static_cast<int>(random() % count); };
    GraphicsFrame frame(500, 2000);
    // Few values for many items, so that depths often tie and the later rules get to decide. Both
    // zeros are among them.
    const float depths[] = {-3.0f, -2.0f, -1.0f, 0.0f, -0.0f, 2.5f};
    for (float depth : depths) {
        frame.AddMatrix(Matrix4::Translation(1.0f, 2.0f, depth));
    }
    for (int i = 0; i < 2000; ++i) {
        DrawItem item;
        // Gives kinds from -2 to 2, so values below zero are ordered as well.
        item.kind = pick(3) - (pick(10) == 0 ? 2 : 0);
        // One of the six matrices added above, one for each depth.
        item.matrixIndex = static_cast<std::uint32_t>(pick(6));
        item.mesh = pick(4) == 0 ? nullptr : &keyedMeshes[pick(2)];
        item.material = pick(3) == 0 ? nullptr : &keyedMaterials[pick(2)];
        const float alphas[] = {0.25f, 0.5f, 1.0f, 1.7f};
        item.alpha = alphas[pick(4)];
        item.scaleLevel = pick(3) - 1;
        item.asLines = pick(2) == 0;
        frame.AddDrawItem(item);
    }
    const auto ordered = frame.OrderedItems();
    // Ordering drops nothing: items without a mesh or material are still in the list.
    ASSERT_EQ(ordered.size(), 2000u);
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        // Checking neighbours is enough for the whole list, as long as the order is transitive.
        ASSERT_TRUE(DrawOrder(*ordered[i - 1], *ordered[i])) << "at position " << i;
    }
}
