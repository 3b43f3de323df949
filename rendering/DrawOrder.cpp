#include "rendering/DrawOrder.h"

#include "rendering/GraphicsFrame.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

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

DrawOrderKey MakeDrawOrderKey(const DrawItem& item, float depth, std::uint32_t index) {
    // Material keys have 63 bits and mesh keys 61, which makes room for the other fields.
    constexpr int meshLowBits = 29;
    const bool opaque = item.IsOpaque();
    const bool isMesh = item.kind == DrawItem::meshKind;
    const std::uint64_t level = ~OrderedBits(item.scaleLevel);
    const std::uint64_t transparent = opaque ? 0 : 1;
    const std::uint64_t kind = OrderedBits(item.kind);
    const std::uint64_t material = MaterialKey(item);
    const std::uint32_t z = OrderedBits(depth);
    // Opaque items nearest first: larger z first.
    const std::uint64_t zOrder = opaque ? ~z : z;
    // Items that are not meshes are told apart by their index, which follows depth in the key:
    // their mesh fields are zero.
    const std::uint64_t mesh = isMesh ? MeshKey(item) : 0;
    const std::uint64_t asLines = isMesh && item.asLines ? 1 : 0;
    return DrawOrderKey{{
        level << 32 | transparent << 31 | kind >> 1,
        (kind & 1) << 63 | material,
        zOrder << 32 | mesh >> meshLowBits,
        (mesh & ((std::uint64_t{1} << meshLowBits) - 1)) << 35 | asLines << 34 | index,
    }};
}
