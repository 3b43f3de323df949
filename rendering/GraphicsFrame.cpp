#include "rendering/GraphicsFrame.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

namespace {

constexpr std::uint32_t signBit = 0x80000000u;

// Maps a signed value to an unsigned one with the same order.
std::uint32_t OrderedBits(std::int32_t value) {
    return static_cast<std::uint32_t>(value) ^ signBit;
}

// Maps a float to an unsigned value with the same order. Minus zero is zero, as the float
// comparison has it. A NaN depth (a degenerate matrix) has no place in the order of floats;
// every NaN takes one place after all numbers so the order stays total.
std::uint32_t OrderedBits(float value) {
    if (std::isnan(value)) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    const auto bits = std::bit_cast<std::uint32_t>(value == 0.0f ? 0.0f : value);
    return (bits & signBit) != 0 ? ~bits : bits | signBit;
}

// Items are grouped by the keys of their material and mesh rather than by addresses, so that
// the order, and with it what blending shows, is the same in every run.
std::uint64_t MaterialKey(const DrawItem& item) {
    constexpr std::uint64_t keyMask = (std::uint64_t{1} << 63) - 1;
    return item.material != nullptr ? item.material->orderKey & keyMask : 0;
}

std::uint64_t MeshKey(const DrawItem& item) {
    constexpr std::uint64_t keyMask = (std::uint64_t{1} << 61) - 1;
    return item.mesh != nullptr ? item.mesh->orderKey & keyMask : 0;
}

// A larger array that starts with the first `used` elements of `old`.
template <class T>
std::unique_ptr<T[]> Grown(std::unique_ptr<T[]> old, std::uint32_t used, std::uint32_t capacity) {
    auto grown = std::make_unique_for_overwrite<T[]>(capacity);
    std::copy_n(old.get(), used, grown.get());
    return grown;
}

// Items of one frame in the order they were added; those of different frames (which are never
// drawn together) by the frames' addresses, to keep the order total.
bool AddedEarlier(const DrawItem& a, const DrawItem& b) {
    if (a.frame != b.frame) {
        return std::less<>()(a.frame, b.frame);
    }
    return a.frameIndex < b.frameIndex;
}

float Depth(const DrawItem& item) {
    return item.frame->GetMatrix(item.matrixIndex)[14];
}

}  // namespace

GraphicsFrame::GraphicsFrame(std::uint32_t maxMatrices, std::uint32_t maxItems)
    : GraphicsFrame(Capacities{maxMatrices, maxItems}, Capacities{maxMatrices, maxItems}) {}

GraphicsFrame::GraphicsFrame(Capacities initial, Capacities limits)
    : matrices(initial.matrices, limits.matrices),
      items(initial.items, limits.items),
      // Every expanded instance may open a group, and not every one adds an item.
      groups(0, limits.matrices + limits.items),
      keys(std::make_unique_for_overwrite<OrderKey[]>(initial.items)),
      orderCapacity(initial.items),
      ordered(std::make_unique_for_overwrite<const DrawItem*[]>(initial.items)) {}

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
    frame.orderLock.Lock();
    frame.exclusiveFiller.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

GraphicsFrame::ExclusiveFill::~ExclusiveFill() {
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
    assert(removed.size() == itemCount && "one entry per item");
    OrderHold hold(*this);
    std::uint32_t kept = 0;
    triangleCount = 0;
    for (std::uint32_t i = 0; i < itemCount; ++i) {
        if (removed[i] == 0) {
            items[kept] = items[i];
            DrawItem& item = ItemAt(kept);
            item.frameIndex = kept;
            triangleCount += Triangles(item);
            ++kept;
        }
    }
    itemCount = kept;
    groupCount = 0;
    // Keys hold item indices, which have changed.
    keyedCount = 0;
    orderedCount = 0;
}

std::uint32_t GraphicsFrame::OpenGroup(std::int32_t scaleLevel, const std::array<float, 3>& centre,
                                       const std::array<float, 3>& half) {
    OrderHold hold(*this);
    if (groupCount == groups.Capacity() && !groups.Grow()) {
        return noGroup;
    }
    groups[groupCount] = ItemGroup{itemCount, itemCount, groupCount + 1, scaleLevel, centre, half};
    return groupCount++;
}

void GraphicsFrame::CloseGroup(std::uint32_t group) {
    if (group == noGroup) {
        return;
    }
    OrderHold hold(*this);
    groups[group].endItem = itemCount;
    groups[group].endGroup = groupCount;
}

void GraphicsFrame::GrowOrder() {
    // Twice as large, within the items' limit: the arrays are new memory, whose pages are first
    // touched by the ordering that follows, so a frame that grows a chunk at a time must not
    // grow them each time.
    const std::uint64_t doubled = 2 * std::uint64_t{orderCapacity};
    const auto capacity = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(doubled, itemCount), items.Limit()));
    keys = Grown(std::move(keys), keyedCount, capacity);
    // The order is rebuilt from the keys whenever it is asked for.
    ordered = std::make_unique_for_overwrite<const DrawItem*[]>(capacity);
    orderCapacity = capacity;
}

const Matrix4& GraphicsFrame::GetMatrix(std::uint32_t index) const {
    assert(index < matrixCount && "matrix index beyond the frame's matrices");
    return matrices[index];
}

const DrawItem& GraphicsFrame::GetItem(std::uint32_t index) const {
    assert(index < itemCount && "item index beyond the frame's items");
    return *std::launder(reinterpret_cast<const DrawItem*>(items[index].bytes));
}

std::span<const DrawItem* const> GraphicsFrame::OrderedItems() {
    OrderHold hold(*this);
    if (orderedCount != itemCount) {
        if (itemCount > orderCapacity) {
            GrowOrder();
        }
        // The keys of earlier orderings are still there, permuted; new items' keys follow.
        for (std::uint32_t i = keyedCount; i < itemCount; ++i) {
            keys[i] = MakeKey(ItemAt(i), i);
        }
        keyedCount = itemCount;
        std::sort(keys.get(), keys.get() + itemCount);
        for (std::uint32_t i = 0; i < itemCount; ++i) {
            ordered[i] = &ItemAt(keys[i].Index());
        }
        orderedCount = itemCount;
    }
    return {ordered.get(), orderedCount};
}

GraphicsFrame::OrderKey GraphicsFrame::MakeKey(const DrawItem& item, std::uint32_t index) const {
    // Material keys have 63 bits and mesh keys 61, which makes room for the other fields.
    constexpr int meshLowBits = 29;
    const bool opaque = item.IsOpaque();
    const bool isMesh = item.kind == DrawItem::meshKind;
    const std::uint64_t level = ~OrderedBits(item.scaleLevel);
    const std::uint64_t transparent = opaque ? 0 : 1;
    const std::uint64_t kind = OrderedBits(item.kind);
    const std::uint64_t material = MaterialKey(item);
    const std::uint32_t z = OrderedBits(matrices[item.matrixIndex][14]);
    // Opaque items nearest first: larger z first.
    const std::uint64_t depth = opaque ? ~z : z;
    // Items that are not meshes are told apart by their address right after depth.
    const std::uint64_t mesh = isMesh ? MeshKey(item) : 0;
    const std::uint64_t asLines = isMesh && item.asLines ? 1 : 0;
    return OrderKey{{
        level << 32 | transparent << 31 | kind >> 1,
        (kind & 1) << 63 | material,
        depth << 32 | mesh >> meshLowBits,
        (mesh & ((std::uint64_t{1} << meshLowBits) - 1)) << 35 | asLines << 34 | index,
    }};
}

DrawItem& GraphicsFrame::ItemAt(std::uint32_t index) {
    return *std::launder(reinterpret_cast<DrawItem*>(items[index].bytes));
}

bool DrawOrder(const DrawItem& a, const DrawItem& b) {
    if (a.scaleLevel != b.scaleLevel) {
        return a.scaleLevel > b.scaleLevel;
    }
    if (a.IsOpaque() != b.IsOpaque()) {
        return a.IsOpaque();
    }
    if (a.kind != b.kind) {
        return a.kind < b.kind;
    }
    if (MaterialKey(a) != MaterialKey(b)) {
        return MaterialKey(a) < MaterialKey(b);
    }
    const float depthA = Depth(a);
    const float depthB = Depth(b);
    if (depthA != depthB) {
        return a.IsOpaque() ? depthA > depthB : depthA < depthB;
    }
    if (a.kind != DrawItem::meshKind) {
        return AddedEarlier(a, b);
    }
    if (MeshKey(a) != MeshKey(b)) {
        return MeshKey(a) < MeshKey(b);
    }
    if (a.asLines != b.asLines) {
        return !a.asLines;
    }
    return AddedEarlier(a, b);
}
