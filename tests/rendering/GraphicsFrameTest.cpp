/*
 * Pins down how GraphicsFrame stores matrices, items and groups and in what order it hands the
 * items out for drawing. The helpers give an item its own matrix through Item, add it under a
 * number kept in its line width through Add, and read the numbers back in drawing order through
 * Names. A matrix has to be added before the item that refers to it by index, and an item whose
 * matrix was refused is dropped. Further tests cover growth up to the limits, reuse after Clear,
 * filling from several threads and the lock that holds up destruction.
 */
#include "rendering/GraphicsFrame.h"

#include "KeyedModels.h"
#include "foundation/Thread.h"
#include "math/Matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Distinct keys in a known order, for materials and meshes the frame only compares.
ModelMaterial materials[2] = {KeyedMaterial(1), KeyedMaterial(2)};
Model::Mesh meshes[2] = {KeyedMesh(1), KeyedMesh(2)};

// Adds the matrix but leaves adding the item to the caller, who may change it first. When the
// frame has no room for the matrix, the index is noMatrix and the item will be dropped on adding.
DrawItem Item(GraphicsFrame& frame, float depth, int scaleLevel = 0, float alpha = 1.0f) {
    DrawItem item;
    item.matrixIndex = frame.AddMatrix(Matrix4::Translation(0.0f, 0.0f, depth));
    item.mesh = &meshes[0];
    item.scaleLevel = scaleLevel;
    item.alpha = alpha;
    return item;
}

// The names of the items in the frame's drawing order; each item's line width is its name.
std::vector<int> Names(GraphicsFrame& frame) {
    std::vector<int> names;
    for (const DrawItem* item : frame.OrderedItems()) {
        names.push_back(static_cast<int>(item->lineWidth));
    }
    return names;
}

// The item comes by value, so a caller can reuse its own copy under another name.
void Add(GraphicsFrame& frame, DrawItem item, int name) {
    item.lineWidth = static_cast<float>(name);
    frame.AddDrawItem(item);
}

}  // namespace

TEST(GraphicsFrameTest, NewFrameHasDefaultLightWhiteClearColourAndNoItems) {
    GraphicsFrame frame(4, 4);
    EXPECT_EQ(frame.Light(), (Vector4{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(frame.ClearColour(), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(frame.ItemCount(), 0u);
    EXPECT_TRUE(frame.OrderedItems().empty());
}

// Each case adds items 1, 2 (and 3) in that order and expects the listed drawing order.
TEST(GraphicsFrameTest, DrawOrderFollowsItsRulesInTurn) {
    struct Case {
        std::string rule;
        std::vector<int> expected;
        void (*fill)(GraphicsFrame&);
    };
    const std::vector<Case> cases = {
        {"higher scale level first",
         {2, 1},
         [](GraphicsFrame& f) {
             // The level wins over depth: item 2 is farther away, and within one level the nearer
             // opaque item would lead.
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
             Add(f, Item(f, -1.0f, 0, 0.99f), 1);
             Add(f, Item(f, -5.0f, 0, 1.7f), 2);
         }},
        {"meshes before lines",
         {2, 1},
         [](GraphicsFrame& f) {
             // The line is nearer than the mesh and still comes later, so the kind counts before
             // the depth.
             DrawItem line = Item(f, 1.0f);
             line.kind = DrawItem::lineKind;
             line.mesh = nullptr;
             Add(f, line, 1);
             Add(f, Item(f, -1.0f), 2);
         }},
        {"smaller material key before depth",
         {2, 1},
         [](GraphicsFrame& f) {
             DrawItem far = Item(f, -1.0f);
             far.material = &materials[1];
             DrawItem near = Item(f, -5.0f);
             near.material = &materials[0];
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
             // The reverse of the opaque order, because blending needs what lies behind to be in
             // the picture already.
             Add(f, Item(f, -9.0f, 0, 0.5f), 1);
             Add(f, Item(f, -1.0f, 0, 0.5f), 2);
             Add(f, Item(f, -5.0f, 0, 0.5f), 3);
         }},
        {"depth before mesh",
         {2, 1},
         [](GraphicsFrame& f) {
             DrawItem first = Item(f, -5.0f);
             first.mesh = &meshes[0];
             DrawItem second = Item(f, -1.0f);
             second.mesh = &meshes[1];
             Add(f, first, 1);
             Add(f, second, 2);
         }},
        {"equal depth groups by mesh, then triangles before lines",
         {3, 2, 1},
         [](GraphicsFrame& f) {
             // One matrix serves the three items, so their depths are exactly equal and the later
             // rules decide: mesh key 1 before 2, then filled before lines.
             DrawItem item = Item(f, -2.0f);
             item.mesh = &meshes[1];
             Add(f, item, 1);
             item.mesh = &meshes[0];
             item.asLines = true;
             Add(f, item, 2);
             item.asLines = false;
             Add(f, item, 3);
         }},
        {"minus zero is the same depth as zero",
         {2, 1},
         [](GraphicsFrame& f) {
             // 0.0 and -0.0 differ in their bits but compare equal. Were -0.0 taken as farther,
             // item 1 would come first; as a tie, the smaller mesh key puts item 2 first.
             DrawItem item = Item(f, 0.0f);
             item.mesh = &meshes[1];
             Add(f, item, 1);
             DrawItem other = Item(f, -0.0f);
             other.mesh = &meshes[0];
             Add(f, other, 2);
         }},
        {"equal lines in the order they were added",
         {1, 2},
         [](GraphicsFrame& f) {
             // Lines ignore the mesh: the first one has the larger mesh key and keeps its place.
             DrawItem line = Item(f, -1.0f);
             line.kind = DrawItem::lineKind;
             line.mesh = &meshes[1];
             Add(f, line, 1);
             line.mesh = &meshes[0];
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
TEST(GraphicsFrameTest, OrderedItemsAgreeWithDrawOrderOnRandomMixes) {
    // A fixed seed gives the same mix in every run, so a failure can be repeated.
    std::mt19937 random(7);
    auto pick = [&](int count) { return static_cast<int>(random() % count); };
    GraphicsFrame frame(500, 2000);
    const float depths[] = {-3.0f, -2.0f, -1.0f, 0.0f, -0.0f, 2.5f};
    for (float depth : depths) {
        frame.AddMatrix(Matrix4::Translation(1.0f, 2.0f, depth));
    }
    for (int i = 0; i < 2000; ++i) {
        DrawItem item;
        // Kinds run from -2 to 2: the draw of 0 to 2 is lowered by 2 about once in ten, so
        // negative values are sorted as well.
        item.kind = pick(3) - (pick(10) == 0 ? 2 : 0);
        item.matrixIndex = static_cast<std::uint32_t>(pick(6));
        item.mesh = pick(4) == 0 ? nullptr : &meshes[pick(2)];
        item.material = pick(3) == 0 ? nullptr : &materials[pick(2)];
        const float alphas[] = {0.25f, 0.5f, 1.0f, 1.7f};
        item.alpha = alphas[pick(4)];
        item.scaleLevel = pick(3) - 1;
        item.asLines = pick(2) == 0;
        frame.AddDrawItem(item);
    }
    const auto ordered = frame.OrderedItems();
    ASSERT_EQ(ordered.size(), 2000u);
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        // Neighbours are enough as long as DrawOrder is transitive. It has to be true for tied
        // neighbours too, so it must settle ties by itself.
        ASSERT_TRUE(DrawOrder(*ordered[i - 1], *ordered[i])) << "at position " << i;
    }
}

TEST(GraphicsFrameTest, AdditionsBeyondTheCapacitiesAreDroppedAndCounted) {
    GraphicsFrame frame(2, 3);
    EXPECT_EQ(frame.AddMatrix(Matrix4::Identity()), 0u);
    EXPECT_EQ(frame.AddMatrix(Matrix4::Identity()), 1u);
    EXPECT_EQ(frame.AddMatrix(Matrix4::Identity()), GraphicsFrame::noMatrix);
    EXPECT_EQ(frame.MatrixCount(), 2u);
    EXPECT_EQ(frame.DroppedMatrices(), 1u);

    DrawItem item;
    // There is still room for the item; it is dropped and counted because its matrix is missing.
    item.matrixIndex = GraphicsFrame::noMatrix;
    frame.AddDrawItem(item);  // refers to the dropped matrix
    item.matrixIndex = 1;
    for (int i = 0; i < 4; ++i) {
        frame.AddDrawItem(item);
    }
    EXPECT_EQ(frame.ItemCount(), 3u);
    EXPECT_EQ(frame.DroppedItems(), 2u);
    for (const DrawItem* added : frame.OrderedItems()) {
        EXPECT_EQ(added->frame, &frame);
    }
}

TEST(GraphicsFrameTest, GrowingFrameKeepsWhatItHoldsAndDropsOnlyBeyondItsLimits) {
    GraphicsFrame frame(GraphicsFrame::Capacities{1, 1}, GraphicsFrame::Capacities{3, 4});
    for (int name = 1; name <= 3; ++name) {
        // Nearer items come first, so the order shows every item and its matrix survived.
        Add(frame, Item(frame, -static_cast<float>(name)), name);
    }
    EXPECT_EQ(Names(frame), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(frame.AddMatrix(Matrix4::Identity()), GraphicsFrame::noMatrix);
    DrawItem item = Item(frame, 0.0f);  // its matrix was dropped as well
    Add(frame, item, 4);
    // Item 5 borrows the first matrix and takes the fourth and last place, so item 6 is refused.
    // It ties with item 1 in depth and mesh and therefore follows it.
    item.matrixIndex = 0;
    Add(frame, item, 5);
    Add(frame, item, 6);
    EXPECT_EQ(frame.MatrixCount(), 3u);
    EXPECT_EQ(frame.ItemCount(), 4u);
    EXPECT_EQ(frame.DroppedMatrices(), 2u);
    EXPECT_EQ(frame.DroppedItems(), 2u);
    EXPECT_EQ(Names(frame), (std::vector<int>{1, 5, 2, 3}));
    // Element 14 is the z translation, so the third matrix came through the growth intact.
    EXPECT_EQ(frame.GetMatrix(2)[14], -3.0f);

    // Refilled, the frame uses the storage it grew to: the items land where they were.
    const DrawItem* first = &frame.GetItem(0);
    frame.Clear();
    // Clear emptied the frame but left its limits: the fourth matrix is refused, and its item with
    // it, which is the one drop counted.
    for (int name = 1; name <= 4; ++name) {
        Add(frame, Item(frame, -static_cast<float>(name)), name);
    }
    EXPECT_EQ(&frame.GetItem(0), first);
    EXPECT_EQ(frame.DroppedItems(), 1u);
    EXPECT_EQ(Names(frame), (std::vector<int>{1, 2, 3}));
}

// A frame that grows mid-fill must not copy what it holds: the copy into fresh memory made the
// frames that grew many times slower than the others. Orderings in between keep their keys as
// the order grows.
TEST(GraphicsFrameTest, GrowingFrameLeavesItsItemsAndMatricesWhereTheyAre) {
    constexpr int count = 50000;
    GraphicsFrame frame(GraphicsFrame::Capacities{1, 1}, GraphicsFrame::Capacities{count, count});
    Add(frame, Item(frame, -1.0f), 1);
    // Addresses taken while the frame holds one item must still hold after it has grown to 50000.
    const Matrix4* firstMatrix = &frame.GetMatrix(0);
    const DrawItem* firstItem = &frame.GetItem(0);
    for (int name = 2; name <= count; ++name) {
        Add(frame, Item(frame, -static_cast<float>(name)), name);
        // These orderings, after 2 and 25000 items, are made for their effect on the frame; the
        // final order must still take in the items added later.
        if (name == 2 || name == count / 2) {
            frame.OrderedItems();
        }
    }
    EXPECT_EQ(frame.DroppedItems(), 0u);
    EXPECT_EQ(&frame.GetMatrix(0), firstMatrix);
    EXPECT_EQ(&frame.GetItem(0), firstItem);
    EXPECT_EQ(frame.GetMatrix(count - 1)[14], -static_cast<float>(count));
    // Nearest first: in the order of their names.
    const auto ordered = frame.OrderedItems();
    ASSERT_EQ(ordered.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(ordered.front(), firstItem);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(ordered[i]->lineWidth, static_cast<float>(i + 1)) << "at " << i;
    }
}

TEST(GraphicsFrameTest, ItemsAddedAfterOrderingAreOrderedAgain) {
    GraphicsFrame frame(4, 4);
    Add(frame, Item(frame, -5.0f), 1);
    EXPECT_EQ(Names(frame), (std::vector<int>{1}));
    Add(frame, Item(frame, -1.0f), 2);
    EXPECT_EQ(Names(frame), (std::vector<int>{2, 1}));
}

TEST(GraphicsFrameTest, ClearedFrameIsEmptyAndFillsAgain) {
    GraphicsFrame frame(2, 2);
    Add(frame, Item(frame, -5.0f), 1);
    Add(frame, Item(frame, -1.0f), 2);
    // A third matrix in a frame for two sets the drop count to 1, so that Clear has something to
    // reset.
    frame.AddMatrix(Matrix4::Identity());
    frame.SetLight({0.0f, 1.0f, 0.0f, 0.0f});
    frame.SetClearColour({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Names(frame), (std::vector<int>{2, 1}));

    frame.Clear();
    EXPECT_EQ(frame.MatrixCount(), 0u);
    EXPECT_EQ(frame.DroppedMatrices(), 0u);
    EXPECT_EQ(frame.Light(), (Vector4{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(frame.ClearColour(), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(frame.OrderedItems().empty());

    Add(frame, Item(frame, -3.0f), 3);
    EXPECT_EQ(Names(frame), (std::vector<int>{3}));
}

TEST(GraphicsFrameTest, DestructionWaitsForTheRenderLock) {
    auto frame = std::make_unique<GraphicsFrame>(1, 1);
    Mutex& renderLock = frame->RenderLock();
    // Taken here and not in the thread, so the destruction cannot slip in before the lock is held.
    renderLock.Lock();
    std::atomic<bool> released{false};
    Thread renderThread([&] {
        // Set before the unlock: once the destructor gets past the lock, the flag is true. A
        // destructor that did not wait could find it still false.
        released = true;
        renderLock.Unlock();
    });
    frame.reset();
    EXPECT_TRUE(released);
    renderThread.Join();
}

TEST(GraphicsFrameTest, SeveralThreadsMayFillOneFrame) {
    constexpr int perThread = 1000;
    // Exactly as much room as the two threads need, so a lost or doubled addition shows in the
    // count.
    GraphicsFrame frame(2 * perThread, 2 * perThread);
    auto fill = [&frame](float depth) {
        for (int i = 0; i < perThread; ++i) {
            DrawItem item;
            // The other thread may add between these two calls, so the returned index and not a
            // count has to tie the item to its matrix.
            item.matrixIndex = frame.AddMatrix(Matrix4::Translation(0.0f, 0.0f, depth));
            item.mesh = &meshes[0];
            frame.AddDrawItem(item);
        }
    };
    Thread near([&] { fill(-1.0f); });
    Thread far([&] { fill(-2.0f); });
    near.Join();
    far.Join();
    const auto ordered = frame.OrderedItems();
    ASSERT_EQ(ordered.size(), 2u * perThread);
    for (int i = 0; i < 2 * perThread; ++i) {
        const float depth = frame.GetMatrix(ordered[i]->matrixIndex)[14];
        EXPECT_EQ(depth, i < perThread ? -1.0f : -2.0f) << "at position " << i;
    }
}

TEST(GraphicsFrameTest, ExclusiveFillKeepsOtherFillersOutUntilItEnds) {
    GraphicsFrame frame(4, 4);
    std::atomic<bool> otherAdded{false};
    // Declared outside the block, because the thread can finish only after the exclusive fill has
    // ended; joining it inside would wait forever.
    std::optional<Thread> other;
    {
        GraphicsFrame::ExclusiveFill fill(frame);
        // The holder's own additions and ordering take no lock, so they cannot wait on it.
        Add(frame, Item(frame, -1.0f), 1);
        EXPECT_EQ(Names(frame), (std::vector<int>{1}));
        other.emplace([&] {
            Add(frame, Item(frame, -2.0f), 2);
            otherAdded = true;
        });
        // The pause gives the other thread time to break in if the frame would let it; a thread
        // that starts late does not upset the check.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(otherAdded) << "another thread filled the frame during an exclusive fill";
    }
    other->Join();
    EXPECT_TRUE(otherAdded);
    EXPECT_EQ(Names(frame), (std::vector<int>{1, 2}));
}

TEST(GraphicsFrameTest, GroupsRecordTheirRunsAndNestingUntilTheItemsChange) {
    Model::Mesh twoTriangles = KeyedMesh(3);
    twoTriangles.triangles.resize(2);
    GraphicsFrame frame(8, 8);
    const auto add = [&frame, &twoTriangles](int level) {
        DrawItem item = Item(frame, -1.0f, level);
        item.mesh = &twoTriangles;
        frame.AddDrawItem(item);
    };
    add(0);
    const std::uint32_t outer = frame.OpenGroup(2, {0.0f, 0.0f, -3.0f}, {1.0f, 1.0f, 1.0f});
    add(2);
    const std::uint32_t inner = frame.OpenGroup(2, {0.0f, 0.0f, -3.0f}, {0.5f, 0.5f, 0.5f});
    add(2);
    add(2);
    frame.CloseGroup(inner);
    frame.CloseGroup(outer);
    add(0);
    ASSERT_EQ(frame.GroupCount(), 2u);
    const auto runOf = [&frame](std::uint32_t group) {
        const GraphicsFrame::ItemGroup& g = frame.GetGroup(group);
        return std::vector<std::uint32_t>{g.firstItem, g.endItem, g.endGroup};
    };
    // Runs are half open: the outer group holds items 1 to 3 and the inner one items 2 and 3.
    // endGroup is 2 for both, as no group follows the nested one.
    EXPECT_EQ(runOf(outer), (std::vector<std::uint32_t>{1, 4, 2}));
    EXPECT_EQ(runOf(inner), (std::vector<std::uint32_t>{2, 4, 2}));
    EXPECT_EQ(frame.GetGroup(inner).half, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(frame.TriangleCount(), 10u);

    // One flag per item: items 1 and 4 go, which leaves 3 items and takes the triangles from 10 to
    // 6.
    const std::vector<std::uint8_t> removed{0, 1, 0, 0, 1};
    frame.RemoveItems(removed);
    EXPECT_EQ(frame.ItemCount(), 3u);
    EXPECT_EQ(frame.GroupCount(), 0u) << "the runs no longer hold";
    EXPECT_EQ(frame.TriangleCount(), 6u);

    // A frame holds as many groups as matrices and items together.
    for (int i = 0; i < 16; ++i) {
        EXPECT_NE(frame.OpenGroup(0, {}, {}), GraphicsFrame::noGroup);
    }
    EXPECT_EQ(frame.OpenGroup(0, {}, {}), GraphicsFrame::noGroup);
    // noGroup must be accepted here, so that a caller can close what it opened without checking
    // for a full frame.
    frame.CloseGroup(GraphicsFrame::noGroup);
    frame.Clear();
    EXPECT_EQ(frame.GroupCount(), 0u);
    EXPECT_EQ(frame.TriangleCount(), 0u);
}
