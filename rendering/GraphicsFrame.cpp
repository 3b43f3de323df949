/*
 * Stores one picture's matrices, items and groups as they are added and sorts the items only when
 * their order is asked for. Additions append under the order lock; OrderedItems then makes keys
 * for the items that have none, sorts all the keys and turns them into item pointers. The counts
 * say how much of each array is valid, so emptying or removing resets counts and keeps the memory.
 * The render lock is separate: adding or removing items checks that it is free, while Clear and
 * the destructor wait for it.
 */
#include "rendering/GraphicsFrame.h"

#include "foundation/Check.h"

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

// A larger array that starts with the first `used` elements of `old`.
template <class T>
std::unique_ptr<T[]> Grown(std::unique_ptr<T[]> old, std::uint32_t used, std::uint32_t capacity) {
    // Elements from `used` on stay uninitialised, so the caller must write them before reading
    // them.
    auto grown = std::make_unique_for_overwrite<T[]>(capacity);
    std::copy_n(old.get(), used, grown.get());
    return grown;
}

}  // namespace

GraphicsFrame::GraphicsFrame(std::uint32_t maxMatrices, std::uint32_t maxItems)
    : GraphicsFrame(Capacities{maxMatrices, maxItems}, Capacities{maxMatrices, maxItems}) {}

GraphicsFrame::GraphicsFrame(Capacities initial, Capacities limits)
    : matrices(initial.matrices, limits.matrices),
      items(initial.items, limits.items),
      // Every expanded instance may open a group, and not every one adds an item.
      groups(0, limits.matrices + limits.items),
      keys(std::make_unique_for_overwrite<DrawOrderKey[]>(initial.items)),
      orderCapacity(initial.items),
      ordered(std::make_unique_for_overwrite<const DrawItem*[]>(initial.items)) {}

// A thread inside its own ExclusiveFill already holds orderLock, so `locked` stays null and the
// destructor skips the unlock too. Relaxed order is enough: a thread can find its own id here only
// if it stored it itself, and any other value leads to the lock.
GraphicsFrame::OrderHold::OrderHold(GraphicsFrame& frame)
    : locked(frame.exclusiveFiller.load(std::memory_order_relaxed) == std::this_thread::get_id()
                 ? nullptr
                 : &frame.orderLock) {
    if (locked != nullptr) {
        locked->Lock();
    }
}

GraphicsFrame::OrderHold::~OrderHold() {
    if (locked != nullptr) {
        locked->Unlock();
    }
}

GraphicsFrame::ExclusiveFill::ExclusiveFill(GraphicsFrame& frame) : frame(frame) {
    frame.CheckNotHandedOver();
    frame.orderLock.Lock();
    // Stored only once the lock is held, since the id tells OrderHold that this thread may go
    // without locking.
    frame.exclusiveFiller.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

GraphicsFrame::ExclusiveFill::~ExclusiveFill() {
    // Cleared before the unlock; afterwards, the store could wipe out the id of the next thread to
    // start an ExclusiveFill.
    frame.exclusiveFiller.store(std::thread::id(), std::memory_order_relaxed);
    frame.orderLock.Unlock();
}

GraphicsFrame::~GraphicsFrame() {
    renderLock.Lock();
    renderLock.Unlock();
}

void GraphicsFrame::Clear() {
    renderLock.Lock();
    renderLock.Unlock();
    OrderHold hold(*this);
    // Warm is given the counts of the picture just finished, so these calls must come before the
    // counts are zeroed.
    matrices.Warm(matrixCount);
    items.Warm(itemCount);
    groups.Warm(groupCount);
    matrixCount = 0;
    itemCount = 0;
    triangleCount = 0;
    groupCount = 0;
    droppedMatrices = 0;
    droppedItems = 0;
    keyedCount = 0;
    orderedCount = 0;
    light = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    clearColour = {1.0f, 1.0f, 1.0f};
    up = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    viewScale = 1.0f;
    focalPixels = 0.0f;
    look = Look{};
    levelScales.clear();
}

double GraphicsFrame::LevelScale(std::int32_t level) const {
    const bool set = level > 0 && static_cast<std::size_t>(level) < levelScales.size();
    return set ? levelScales[static_cast<std::size_t>(level)] : 1.0;
}

void GraphicsFrame::SetLevelScale(std::int32_t level, double scale) {
    if (level <= 0) {
        return;
    }
    const auto index = static_cast<std::size_t>(level);
    if (levelScales.size() <= index) {
        // Levels skipped over get scale 1: setting level 3 first makes four entries, of which 0, 1
        // and 2 hold 1.0.
        levelScales.resize(index + 1, 1.0);
    }
    levelScales[index] = scale;
}

std::uint32_t GraphicsFrame::AddMatrix(const Matrix4& modelView) {
    OrderHold hold(*this);
    return Store(modelView);
}

void GraphicsFrame::AddDrawItem(const DrawItem& item) {
    OrderHold hold(*this);
    Store(item);
}

// Items are moved as bytes.
static_assert(std::is_trivially_copyable_v<DrawItem>);

void GraphicsFrame::RemoveItems(std::span<const std::uint8_t> removed) {
    // One entry per item.
    TESSARY_CHECK(removed.size() == itemCount, removed.size(), itemCount);
    OrderHold hold(*this);
    CheckNotHandedOver();
    std::uint32_t kept = 0;
    triangleCount = 0;
    for (std::uint32_t i = 0; i < itemCount; ++i) {
        if (removed[i] == 0) {
            // Compacts in place: `kept` never passes `i`, so no unread item is overwritten. With
            // `removed` = {0, 1, 0}, item 2 moves to slot 1 and its frameIndex becomes 1.
            items[kept] = items[i];
            DrawItem& item = ItemAt(kept);
            item.frameIndex = kept;
            triangleCount += Triangles(item);
            ++kept;
        }
    }
    itemCount = kept;
    // Groups hold ranges of item indices, which no longer fit the compacted array.
    groupCount = 0;
    // Keys hold item indices, which have changed.
    keyedCount = 0;
    // Without this reset, adding as many items as were removed would make the counts equal again,
    // and OrderedItems would return the old order.
    orderedCount = 0;
}

std::uint32_t GraphicsFrame::OpenGroup(std::int32_t scaleLevel, const std::array<float, 3>& centre,
                                       const std::array<float, 3>& half) {
    OrderHold hold(*this);
    if (groupCount == groups.Capacity() && !groups.Grow()) {
        return noGroup;
    }
    // The group starts empty, with both item bounds at the current count; CloseGroup moves the
    // ends. If group 0 is opened, then group 1, and both are closed, each has endGroup 2, so
    // passing over group 0 passes over group 1 as well.
    groups[groupCount] = ItemGroup{itemCount, itemCount, groupCount + 1, scaleLevel, centre, half};
    return groupCount++;
}

void GraphicsFrame::CloseGroup(std::uint32_t group) {
    if (group == noGroup) {
        return;
    }
    OrderHold hold(*this);
    TESSARY_CHECK(group < groupCount, group, groupCount);
    groups[group].endItem = itemCount;
    groups[group].endGroup = groupCount;
}

void GraphicsFrame::GrowOrder() {
    // Twice as large, within the items' limit: the arrays are new memory, whose pages are first
    // touched by the ordering that follows, so a frame that grows a chunk at a time must not
    // grow them each time.
    const std::uint64_t doubled = 2 * std::uint64_t{orderCapacity};
    // With room for 120000 and 120001 items, the new capacity is 240000; with 300000 items it is
    // 300000, as doubling would not be enough. Doubling in 64 bits keeps a large capacity from
    // wrapping before the limit is applied.
    const auto capacity = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(doubled, itemCount), items.Limit()));
    keys = Grown(std::move(keys), keyedCount, capacity);
    // The order is rebuilt from the keys whenever it is asked for.
    ordered = std::make_unique_for_overwrite<const DrawItem*[]>(capacity);
    orderCapacity = capacity;
}

const Matrix4& GraphicsFrame::GetMatrix(std::uint32_t index) const {
    TESSARY_CHECK(index < matrixCount, index, matrixCount);
    return matrices[index];
}

const DrawItem& GraphicsFrame::GetItem(std::uint32_t index) const {
    TESSARY_CHECK(index < itemCount, index, itemCount);
    return *std::launder(reinterpret_cast<const DrawItem*>(items[index].bytes));
}

void GraphicsFrame::CheckNotHandedOver() const {
    TESSARY_CHECK(!renderLock.IsLocked(), this, matrixCount, itemCount);
}

std::span<const DrawItem* const> GraphicsFrame::OrderedItems() {
    OrderHold hold(*this);
    // Comparing counts is enough because items are only appended between the resets in Clear and
    // RemoveItems.
    if (orderedCount != itemCount) {
        if (itemCount > orderCapacity) {
            GrowOrder();
        }
        // The keys of earlier orderings are still there, permuted; new items' keys follow.
        for (std::uint32_t i = keyedCount; i < itemCount; ++i) {
            const DrawItem& item = ItemAt(i);
            // The matrix lookup is in range because Store drops items whose matrixIndex names no
            // stored matrix. The index `i` goes into the key so that the item can be found again
            // after sorting.
            keys[i] = MakeDrawOrderKey(item, matrices[item.matrixIndex][14], i);
        }
        keyedCount = itemCount;
        // The whole array is sorted, not just the new keys, since a new item may belong anywhere
        // among the earlier ones.
        std::sort(keys.get(), keys.get() + itemCount);
        for (std::uint32_t i = 0; i < itemCount; ++i) {
            ordered[i] = &ItemAt(keys[i].Index());
        }
        orderedCount = itemCount;
    }
    return {ordered.get(), orderedCount};
}

DrawItem& GraphicsFrame::ItemAt(std::uint32_t index) {
    return *std::launder(reinterpret_cast<DrawItem*>(items[index].bytes));
}
