/*
 * Checks GraphicsFrame as a container filled by one or more threads and then read in drawing
 * order. Matrices go in first, since a draw item refers to its matrix by index; OrderedItems then
 * sorts what has been added. The tests cover capacities and growth, re-ordering after changes,
 * groups of consecutive items, and the locks that keep fillers, the renderer and destruction
 * apart. Most give each item a number as its name and compare the list of names in drawing order,
 * where a smaller distance comes first among otherwise equal items.
 */
#include "rendering/GraphicsFrame.h"

#include "NamedItems.h"
#include "foundation/Check.h"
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

TEST(GraphicsFrameTest, NewFrameHasDefaultLightWhiteClearColourAndNoItems) {
    GraphicsFrame frame(4, 4);
    EXPECT_EQ(frame.Light(), (Vector4{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(frame.ClearColour(), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(frame.ItemCount(), 0u);
    EXPECT_TRUE(frame.OrderedItems().empty());
}

TEST(GraphicsFrameTest, AdditionsBeyondTheCapacitiesAreDroppedAndCounted) {
    // Two matrices and three items fit. A matrix too many yields noMatrix instead of an index.
    GraphicsFrame frame(2, 3);
    EXPECT_EQ(frame.AddMatrix(Matrix4::Identity()), 0u);
    EXPECT_EQ(frame.AddMatrix(Matrix4::Identity()), 1u);
    EXPECT_EQ(frame.AddMatrix(Matrix4::Identity()), GraphicsFrame::noMatrix);
    EXPECT_EQ(frame.MatrixCount(), 2u);
    EXPECT_EQ(frame.DroppedMatrices(), 1u);

    DrawItem item;
    item.matrixIndex = GraphicsFrame::noMatrix;
    frame.AddDrawItem(item);  // refers to the dropped matrix
    item.matrixIndex = 1;
    for (int i = 0; i < 4; ++i) {
        frame.AddDrawItem(item);
    }
    EXPECT_EQ(frame.ItemCount(), 3u);
    // One for the item without a matrix and one for the fourth of the four good ones, which found
    // the frame full.
    EXPECT_EQ(frame.DroppedItems(), 2u);
    for (const DrawItem* added : frame.OrderedItems()) {
        // The frame enters itself into its stored items; the caller's item never had it set.
        EXPECT_EQ(added->frame, &frame);
    }
}

TEST(GraphicsFrameTest, GrowingFrameKeepsWhatItHoldsAndDropsOnlyBeyondItsLimits) {
    // The first capacities are what the frame starts with, the second its limits: it may grow from
    // one matrix and one item to three matrices and four items.
    GraphicsFrame frame(GraphicsFrame::Capacities{1, 1}, GraphicsFrame::Capacities{3, 4});
    for (int name = 1; name <= 3; ++name) {
        // Nearer items come first, so the order shows every item and its matrix survived.
        Add(frame, Item(frame, -static_cast<float>(name)), name);
    }
    EXPECT_EQ(Names(frame), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(frame.AddMatrix(Matrix4::Identity()), GraphicsFrame::noMatrix);
    DrawItem item = Item(frame, 0.0f);  // its matrix was dropped as well
    Add(frame, item, 4);
    // Index 0 is the matrix of item 1, so item 5 can be added although no new matrix fits. It
    // takes the fourth and last place, and item 6 is dropped.
    item.matrixIndex = 0;
    Add(frame, item, 5);
    Add(frame, item, 6);
    EXPECT_EQ(frame.MatrixCount(), 3u);
    EXPECT_EQ(frame.ItemCount(), 4u);
    EXPECT_EQ(frame.DroppedMatrices(), 2u);
    EXPECT_EQ(frame.DroppedItems(), 2u);
    // Items 1 and 5 share a matrix and so a depth; the tie keeps the order in which they were
    // added.
    EXPECT_EQ(Names(frame), (std::vector<int>{1, 5, 2, 3}));
    // Element 14 is the z translation, so the third matrix still holds the depth it was given.
    EXPECT_EQ(frame.GetMatrix(2)[14], -3.0f);

    // Refilled, the frame uses the storage it grew to: the items land where they were.
    const DrawItem* first = &frame.GetItem(0);
    frame.Clear();
    for (int name = 1; name <= 4; ++name) {
        Add(frame, Item(frame, -static_cast<float>(name)), name);
    }
    EXPECT_EQ(&frame.GetItem(0), first);
    // Clear reset the count from 2. The new drop is item 4, whose matrix was the fourth where
    // three fit.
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
    const Matrix4* firstMatrix = &frame.GetMatrix(0);
    const DrawItem* firstItem = &frame.GetItem(0);
    for (int name = 2; name <= count; ++name) {
        Add(frame, Item(frame, -static_cast<float>(name)), name);
        // Ordering early and again halfway makes the sorted order itself grow from a state already
        // in use.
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
        // The name is stored in lineWidth; a float holds whole numbers up to 50000 exactly. ASSERT
        // stops at the first wrong place instead of reporting thousands.
        ASSERT_EQ(ordered[i]->lineWidth, static_cast<float>(i + 1)) << "at " << i;
    }
}

// Reading the order must not freeze it: the nearer item added afterwards has to move to the front.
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
    // The third matrix exceeds the limit of two, so there is a drop count for Clear to reset.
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
    // Taken before the thread starts, so the destruction below cannot get ahead of it.
    renderLock.Lock();
    std::atomic<bool> released{false};
    Thread renderThread("renderThread", [&] {
        // Set before unlocking: once the lock is free the frame may be destroyed and the check may
        // run at once.
        released = true;
        renderLock.Unlock();
    });
    frame.reset();
    EXPECT_TRUE(released);
    renderThread.Join();
}

// The items share one mesh, so depth alone separates them. An addition lost between the threads
// would shorten the list, and an index paired with the wrong matrix would break the split at
// position 1000.
TEST(GraphicsFrameTest, SeveralThreadsMayFillOneFrame) {
    constexpr int perThread = 1000;
    GraphicsFrame frame(2 * perThread, 2 * perThread);
    auto fill = [&frame](float depth) {
        for (int i = 0; i < perThread; ++i) {
            DrawItem item;
            item.matrixIndex = frame.AddMatrix(Matrix4::Translation(0.0f, 0.0f, depth));
            item.mesh = &keyedMeshes[0];
            frame.AddDrawItem(item);
        }
    };
    Thread near("near", [&] { fill(-1.0f); });
    Thread far("far", [&] { fill(-2.0f); });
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
    // Declared outside the block so that the thread can be joined after the exclusive fill ends;
    // joining inside would wait for a thread that is itself waiting for the fill.
    std::optional<Thread> other;
    {
        GraphicsFrame::ExclusiveFill fill(frame);
        // The holder's own additions and ordering take no lock, so they cannot wait on it.
        Add(frame, Item(frame, -1.0f), 1);
        EXPECT_EQ(Names(frame), (std::vector<int>{1}));
        other.emplace("other", [&] {
            Add(frame, Item(frame, -2.0f), 2);
            otherAdded = true;
        });
        // Gives the other thread time to reach the frame, so that a missing lock would show.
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
    // Opened after one item, so its run starts at 1.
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
    // The ends are exclusive: outer holds items 1 to 3, inner items 2 and 3. endGroup is the index
    // after the last group nested inside, so both end at 2.
    EXPECT_EQ(runOf(outer), (std::vector<std::uint32_t>{1, 4, 2}));
    EXPECT_EQ(runOf(inner), (std::vector<std::uint32_t>{2, 4, 2}));
    EXPECT_EQ(frame.GetGroup(inner).half, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    // Five items of two triangles each.
    EXPECT_EQ(frame.TriangleCount(), 10u);

    // One entry per item, where a nonzero one removes it: items 1 and 4 go, leaving three items
    // with six triangles.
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
    // Closing noGroup is allowed, so a caller need not check whether opening succeeded.
    frame.CloseGroup(GraphicsFrame::noGroup);
    frame.Clear();
    EXPECT_EQ(frame.GroupCount(), 0u);
    EXPECT_EQ(frame.TriangleCount(), 0u);
}

// The checked build stops a broken promise with the values that broke it.
TEST(GraphicsFrameDeathTest, IndicesBeyondTheFrameAndChangesWhileHandedOverStop) {
    if (!checksEnabled) {
        GTEST_SKIP() << "checks are compiled out of this build";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GraphicsFrame frame(4, 4);
    Add(frame, Item(frame, -1.0f), 1);
    // The frame now holds one matrix, one item and one group, which makes 1 the first index out of
    // range for each.
    frame.CloseGroup(frame.OpenGroup(0, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}));
    const std::uint8_t twoEntries[2] = {0, 0};
    EXPECT_DEATH(frame.GetMatrix(1),
                 "check failed: index < matrixCount \\(index, matrixCount: 1, 1\\)");
    EXPECT_DEATH(frame.GetItem(3), "check failed: index < itemCount \\(index, itemCount: 3, 1\\)");
    EXPECT_DEATH(frame.GetGroup(1),
                 "check failed: index < groupCount \\(index, groupCount: 1, 1\\)");
    EXPECT_DEATH(frame.CloseGroup(2),
                 "check failed: group < groupCount \\(group, groupCount: 2, 1\\)");
    EXPECT_DEATH(frame.RemoveItems(twoEntries), "removed.size\\(\\) == itemCount .*: 2, 1\\)");

    // A locked render lock stands for a frame handed over for drawing. The statements under
    // EXPECT_DEATH run in child processes, so the frame here stays unchanged.
    frame.RenderLock().Lock();
    EXPECT_DEATH(frame.AddMatrix(Matrix4::Identity()), "check failed: !renderLock.IsLocked\\(\\)");
    EXPECT_DEATH(GraphicsFrame::ExclusiveFill fill(frame), "!renderLock.IsLocked\\(\\)");
    // One entry for one item passes the size check, so only the lock can stop this call.
    EXPECT_DEATH(frame.RemoveItems(std::span<const std::uint8_t>(twoEntries, 1)),
                 "!renderLock.IsLocked\\(\\)");
    // Needed before the test ends, because the frame's destructor waits for this lock.
    frame.RenderLock().Unlock();
}
