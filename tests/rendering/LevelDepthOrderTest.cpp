#include "rendering/LevelDepthOrder.h"

#include "rendering/DrawItem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Planned {
    int scaleLevel;
    float alpha;
    std::int32_t kind;
};

// Three levels in the planned order, far to near, with transparent items and lines among the
// opaque meshes: the opaque meshes come first, nearest level first and in their planned order
// within a level, then the rest exactly as planned; each level keeps its slice throughout,
// the nearest the front third.
TEST(LevelDepthOrderTest, OpaqueMeshesComeNearestLevelFirstAndTheRestAsPlanned) {
    const std::vector<Planned> planned = {
        {2, 1.0f, DrawItem::meshKind}, {2, 1.0f, DrawItem::meshKind}, {2, 0.5f, DrawItem::meshKind},
        {1, 1.0f, DrawItem::meshKind}, {1, 1.0f, DrawItem::lineKind}, {0, 1.0f, DrawItem::meshKind},
        {0, 0.3f, DrawItem::meshKind}, {0, 0.3f, DrawItem::lineKind},
    };
    std::vector<DrawItem> items(planned.size());
    std::vector<DrawBatches::Batch> batches;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        items[i].scaleLevel = planned[i].scaleLevel;
        items[i].alpha = planned[i].alpha;
        items[i].kind = planned[i].kind;
        batches.push_back(DrawBatches::Batch{&items[i], 0, 1, false});
    }
    LevelDepthOrder order;
    order.Plan(batches);
    const std::vector<std::size_t> expected = {5, 3, 0, 1, 2, 4, 6, 7};
    ASSERT_EQ(order.Steps().size(), expected.size());
    EXPECT_EQ(order.OpaqueSteps().size(), 4u);
    EXPECT_EQ(order.LaterSteps().data(), order.Steps().data() + 4);
    for (std::size_t s = 0; s < expected.size(); ++s) {
        const LevelDepthOrder::Step& step = order.Steps()[s];
        SCOPED_TRACE(s);
        EXPECT_EQ(step.batch, &batches[expected[s]]);
        const float slice = static_cast<float>(step.batch->item->scaleLevel);
        EXPECT_FLOAT_EQ(step.nearDepth, slice / 3.0f);
        EXPECT_FLOAT_EQ(step.farDepth, (slice + 1.0f) / 3.0f);
    }
}

// One level keeps the whole depth range, so its picture is that of drawing it as planned.
TEST(LevelDepthOrderTest, ASingleLevelKeepsTheWholeDepthRange) {
    DrawItem item;
    item.scaleLevel = 7;
    const std::vector<DrawBatches::Batch> batches = {{&item, 0, 1, false}};
    LevelDepthOrder order;
    order.Plan(batches);
    ASSERT_EQ(order.Steps().size(), 1u);
    EXPECT_EQ(order.Steps()[0].nearDepth, 0.0f);
    EXPECT_EQ(order.Steps()[0].farDepth, 1.0f);
    order.Plan({});
    EXPECT_TRUE(order.Steps().empty());
}

}  // namespace
