#include "occlusion/OcclusionCulling.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "math/EyeBox.h"
#include "math/Float4.h"
#include "models/Model.h"
#include "rendering/GraphicsFrame.h"

namespace {

// An item's area on screen is widened by this many pixels for the renderer's own rounding at
// edges; lines by half their width more.
constexpr float areaWidening = 1.0f;
// Items narrower than this in pixels can cover few whole cells: they are never drawn into the
// depth picture.
constexpr float occluderSmallestSide = 2.0f * OcclusionBuffer::cellSize;
// Of the rest, at most this many per level are drawn, nearest first, each unless it is hidden
// already, until this many triangles are drawn in the frame. The instance tree makes every
// instance about equally small on screen, so what hides the many far items is the many near
// ones, not a few large ones; and far ones are mostly hidden themselves. Most meshes are drawn
// by their solid pieces at the cost of a few triangles; the budget bounds the others, which
// beyond it cost the frame thread more than they save (four times this hid 0.5 % more of
// self-similar.tsy's items for a quarter more of its frame thread's time).
constexpr std::size_t nearestOccluders = 65536;
constexpr std::uint64_t occluderTriangles = 65536;
// The smallest depth difference, in normalized device z, that counts as hidden: many steps of
// a 24-bit depth buffer. An item's rasterised depth can reach a little beyond its corners'
// (snapped slivers), so its own depth change over a pixel is added to this.
constexpr float depthMargin = 4e-6f;
// Depths just beyond the far plane are drawn or not as the renderer rounds them.
constexpr float farPlaneMargin = 1e-6f;
// Distances this close to the near plane's, as a share of it, may reach it once rounded.
constexpr float nearPlaneWidening = 1.001f;
// Scale levels are sorted by counting when they span at most this many values.
constexpr std::int64_t countedLevels = 4096;

Float4 Least(Float4 a, Float4 b) {
    return a < b ? a : b;
}

Float4 Most(Float4 a, Float4 b) {
    return a < b ? b : a;
}

// The middle and the half sides of the box an item's model coordinates lie in; false when it is
// unknown.
bool BoxOf(const DrawItem& item, Float4& middle, Float4& half) {
    Float4 low, high;
    if (item.kind == DrawItem::lineKind) {
        if (item.lineVertices == nullptr) {
            return false;
        }
        const Vector4& a = item.lineVertices[0];
        const Vector4& b = item.lineVertices[1];
        low = Least(Float4{a.x, a.y, a.z, 0.0f}, Float4{b.x, b.y, b.z, 0.0f});
        high = Most(Float4{a.x, a.y, a.z, 0.0f}, Float4{b.x, b.y, b.z, 0.0f});
    } else if (item.mesh != nullptr && item.mesh->HasBounds()) {
        const Model::Mesh& mesh = *item.mesh;
        low = Float4{mesh.low[0], mesh.low[1], mesh.low[2], 0.0f};
        high = Float4{mesh.high[0], mesh.high[1], mesh.high[2], 0.0f};
    } else {
        return false;
    }
    middle = Splat(0.5f) * (low + high);
    half = Splat(0.5f) * (high - low);
    return true;
}

}  // namespace

bool OcclusionCulling::Frustum::Take(const Matrix4& projection) {
    const float* p = projection.Data();
    for (const int zero : {1, 2, 3, 4, 6, 7, 12, 13, 15}) {
        if (p[zero] != 0.0f) {
            return false;
        }
    }
    xScale = p[0];
    yScale = p[5];
    // Clip x is p[0] x + p[8] z over w = -z, and so on.
    xShift = -p[8];
    yShift = -p[9];
    zShift = -p[10];
    zScale = p[14];
    // Where normalized device z is -1.
    nearDistance = zScale / (-1.0f - zShift);
    return p[11] == -1.0f && xScale > 0.0f && yScale > 0.0f && zScale < 0.0f && nearDistance > 0.0f;
}

OcclusionCulling::Figures OcclusionCulling::Cull(GraphicsFrame& frame,
                                                 const Matrix4& pictureProjection, int pictureWidth,
                                                 int pictureHeight) {
    const auto start = std::chrono::steady_clock::now();
    projection = pictureProjection;
    width = std::max(pictureWidth, 1);
    height = std::max(pictureHeight, 1);
    const std::uint32_t count = frame.ItemCount();
    Figures figures;
    figures.items = count;
    figures.triangles = frame.TriangleCount();
    if (!frustum.Take(projection)) {
        return figures;
    }
    buffer.Reset(width, height);
    raster.SetPicture(width, height);
    // A box's sides on screen, (left, bottom, right, top) in pixels, from its sides' x / d and
    // y / d in eye coordinates.
    const float halfWidth = 0.5f * static_cast<float>(width);
    const float halfHeight = 0.5f * static_cast<float>(height);
    toPixels = Float4{frustum.xScale * halfWidth, frustum.yScale * halfHeight,
                      frustum.xScale * halfWidth, frustum.yScale * halfHeight};
    pixelShift = Float4{(frustum.xShift + 1.0f) * halfWidth, (frustum.yShift + 1.0f) * halfHeight,
                        (frustum.xShift + 1.0f) * halfWidth, (frustum.yShift + 1.0f) * halfHeight};
    removed.assign(count, 0);
    placements.resize(count);
    groupPlacements.resize(frame.GroupCount());
    outermost.clear();
    outermostLevels.clear();
    WalkChildren(
        frame, 0, count, 0, frame.GroupCount(), std::nullopt,
        [this, &frame](std::uint32_t reference) {
            outermost.push_back(reference);
            outermostLevels.push_back((reference & groupBit) != 0
                                          ? frame.GetGroup(reference & ~groupBit).scaleLevel
                                          : frame.GetItem(reference).scaleLevel);
        });
    OrderByLevel();

    occluderTrianglesDrawn = 0;
    std::size_t first = 0;
    while (first < byLevel.size()) {
        const std::int32_t level = outermostLevels[byLevel[first]];
        std::size_t end = first;
        while (end < byLevel.size() && outermostLevels[byLevel[end]] == level) {
            ++end;
        }
        if (first > 0) {
            buffer.CoverFartherLevels();
        }
        figures.occluders += CullLevel(frame, first, end);
        first = end;
    }
    figures.occluderCost = occluderTrianglesDrawn;
    frame.RemoveItems(removed);
    figures.culledItems = count - frame.ItemCount();
    figures.culledTriangles = figures.triangles - frame.TriangleCount();
    figures.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return figures;
}

template <class Take>
void OcclusionCulling::WalkChildren(const GraphicsFrame& frame, std::uint32_t firstItem,
                                    std::uint32_t endItem, std::uint32_t firstGroup,
                                    std::uint32_t endGroup, std::optional<std::int32_t> level,
                                    Take take) {
    std::uint32_t group = firstGroup;
    for (std::uint32_t item = firstItem; item < endItem;) {
        if (group < endGroup) {
            const GraphicsFrame::ItemGroup& next = frame.GetGroup(group);
            if (next.firstItem <= item) {
                if (next.endItem > item) {
                    PlaceGroup(frame, group, level.value_or(next.scaleLevel));
                    take(group | groupBit);
                    item = next.endItem;
                }
                group = std::max(next.endGroup, group + 1);
                continue;
            }
        }
        PlaceItem(frame, item, level.value_or(frame.GetItem(item).scaleLevel));
        take(item);
        ++item;
    }
}

OcclusionCulling::Placement OcclusionCulling::PlaceBox(Float4 centre, Float4 half,
                                                       float widening) const {
    Placement placement;
    // Distances along the view; what reaches the eye's plane can cover any part of the
    // picture. It is kept, and as the nearest of all it may hide much: it can be an occluder.
    const float nearest = -centre[2] - half[2];
    const float farthest = -centre[2] + half[2];
    if (!std::isfinite(farthest)) {
        return placement;
    }
    if (!(nearest > 0.0f)) {
        placement.occluder = true;
        return placement;
    }
    // x / d over the box is least at the nearest distance for negative x and at the farthest
    // for positive x: the lesser of the two, without a branch on the sign. The sides on screen,
    // (left, bottom, right, top) in pixels, follow.
    const Float4 sides = __builtin_shufflevector(centre - half, centre + half, 0, 1, 4, 5);
    const Float4 atNearest = sides * Splat(1.0f / nearest);
    const Float4 atFarthest = sides * Splat(1.0f / farthest);
    const Float4 outwards{-widening, -widening, widening, widening};
    const Float4 pixels = __builtin_shufflevector(Least(atNearest, atFarthest),
                                                  Most(atNearest, atFarthest), 0, 1, 6, 7) *
                              toPixels +
                          pixelShift + outwards;
    if (AnyLane(pixels - pixels != Splat(0.0f))) {
        return placement;
    }
    const OcclusionBuffer::Rectangle area{pixels[0], pixels[1], pixels[2], pixels[3]};
    const float nearestZ = frustum.zShift + frustum.zScale / nearest;
    const float farthestZ = frustum.zShift + frustum.zScale / farthest;
    const bool offScreen = area.x1 <= 0.0f || area.y1 <= 0.0f ||
                           area.x0 >= static_cast<float>(width) ||
                           area.y0 >= static_cast<float>(height);
    const bool outsideDepth = nearestZ > 1.0f + farPlaneMargin || farthestZ < -1.0f;
    if (offScreen || outsideDepth) {
        placement.reach = Placement::Reach::Nowhere;
        return placement;
    }
    placement.reach = Placement::Reach::Area;
    placement.pixels = buffer.PixelsOf(area);
    const float extent = std::max({area.x1 - area.x0, area.y1 - area.y0, 1.0f});
    placement.hiddenBehind = nearestZ - depthMargin - (farthestZ - nearestZ) / extent;
    placement.distance = nearest;
    // Wide and tall enough, less the widening, to cover whole cells.
    placement.occluder =
        std::min(area.x1 - area.x0, area.y1 - area.y0) - 2.0f * widening >= occluderSmallestSide;
    return placement;
}

void OcclusionCulling::PlaceItem(const GraphicsFrame& frame, std::uint32_t index,
                                 std::int32_t level) {
    const DrawItem& item = frame.GetItem(index);
    Placement& placement = placements[index];
    Float4 middle, side;
    // An item of another level than the walk's is kept: only its own level's walk could
    // decide on it.
    if (item.scaleLevel != level || !BoxOf(item, middle, side)) {
        placement = Placement{};
        return;
    }
    const EyeBox box = ToEye(frame.GetMatrix(item.matrixIndex), middle, side);
    const bool lines = item.kind == DrawItem::lineKind || item.asLines;
    placement = PlaceBox(box.centre, box.half,
                         areaWidening + (lines ? 0.5f * std::max(item.lineWidth, 1.0f) : 0.0f));
    placement.occluder =
        placement.occluder && item.IsOpaque() && item.kind == DrawItem::meshKind && !item.asLines;
}

void OcclusionCulling::PlaceGroup(const GraphicsFrame& frame, std::uint32_t index,
                                  std::int32_t level) {
    const GraphicsFrame::ItemGroup& group = frame.GetGroup(index);
    Placement& placement = groupPlacements[index];
    if (group.scaleLevel != level) {
        placement = Placement{};
        return;
    }
    placement = PlaceBox(Float4{group.centre[0], group.centre[1], group.centre[2], 0.0f},
                         Float4{group.half[0], group.half[1], group.half[2], 0.0f}, areaWidening);
    placement.occluder = false;
}

void OcclusionCulling::OrderByLevel() {
    const auto count = static_cast<std::uint32_t>(outermost.size());
    byLevel.resize(count);
    if (count == 0) {
        return;
    }
    const auto [lowest, highest] =
        std::minmax_element(outermostLevels.begin(), outermostLevels.end());
    if (std::int64_t{*highest} - *lowest >= countedLevels) {
        for (std::uint32_t i = 0; i < count; ++i) {
            byLevel[i] = i;
        }
        std::stable_sort(byLevel.begin(), byLevel.end(), [this](std::uint32_t a, std::uint32_t b) {
            return outermostLevels[a] < outermostLevels[b];
        });
        return;
    }
    const std::int32_t base = *lowest;
    levelCounts.assign(static_cast<std::size_t>(*highest - base) + 2, 0);
    for (const std::int32_t level : outermostLevels) {
        ++levelCounts[static_cast<std::size_t>(level - base) + 1];
    }
    for (std::size_t i = 1; i < levelCounts.size(); ++i) {
        levelCounts[i] += levelCounts[i - 1];
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        byLevel[levelCounts[static_cast<std::size_t>(outermostLevels[i] - base)]++] = i;
    }
}

std::uint32_t OcclusionCulling::CullLevel(const GraphicsFrame& frame, std::size_t first,
                                          std::size_t end) {
    queue.Clear();
    survivors.clear();
    occludersTaken = 0;
    const std::int32_t level = outermostLevels[byLevel[first]];
    for (std::size_t k = first; k < end; ++k) {
        Push(outermost[byLevel[k]]);
    }
    std::uint32_t drawn = 0;
    std::uint32_t reference = 0;
    while (queue.Pop(reference)) {
        if ((reference & groupBit) == 0) {
            CullItem(frame, reference, drawn);
            continue;
        }
        const std::uint32_t index = reference & ~groupBit;
        const GraphicsFrame::ItemGroup& group = frame.GetGroup(index);
        const Placement& placement = groupPlacements[index];
        if (placement.reach == Placement::Reach::Nowhere ||
            (placement.reach == Placement::Reach::Area && Hidden(placement))) {
            std::fill(removed.begin() + group.firstItem, removed.begin() + group.endItem, 1);
            continue;
        }
        WalkChildren(frame, group.firstItem, group.endItem, index + 1, group.endGroup, level,
                     [this](std::uint32_t child) { Push(child); });
    }
    // Occluders drawn after an item was reached may hide it too.
    for (const std::uint32_t index : survivors) {
        if (Hidden(placements[index])) {
            removed[index] = 1;
        }
    }
    return drawn;
}

void OcclusionCulling::Push(std::uint32_t reference) {
    const Placement& placement = (reference & groupBit) != 0
                                     ? groupPlacements[reference & ~groupBit]
                                     : placements[reference];
    if (placement.reach == Placement::Reach::Nowhere && (reference & groupBit) == 0) {
        removed[reference] = 1;
        return;
    }
    // A group reaching nowhere is taken first and dropped whole.
    queue.Push(placement.reach == Placement::Reach::Area ? placement.distance : 0.0f, reference);
}

void OcclusionCulling::CullItem(const GraphicsFrame& frame, std::uint32_t index,
                                std::uint32_t& drawn) {
    const Placement& placement = placements[index];
    // An item reaching anywhere is kept, but may still hide what is behind it.
    const bool tested = placement.reach == Placement::Reach::Area;
    if (tested && Hidden(placement)) {
        removed[index] = 1;
        return;
    }
    if (!placement.occluder || occludersTaken == nearestOccluders) {
        if (tested) {
            survivors.push_back(index);
        }
        return;
    }
    ++occludersTaken;
    const DrawItem& item = frame.GetItem(index);
    const std::size_t triangles = OccluderCost(*item.mesh, placement.distance);
    if (occluderTrianglesDrawn + triangles > occluderTriangles) {
        if (tested) {
            survivors.push_back(index);
        }
        return;
    }
    occluderTrianglesDrawn += triangles;
    AddOccluder(item, frame.GetMatrix(item.matrixIndex), placement.distance);
    ++drawn;
    // What is drawn nearest first is seen: it is not tested again.
}

bool OcclusionCulling::DrawnByTriangles(const Model::Mesh& mesh, float nearest) const {
    // The renderer clips away what lies in front of the near plane, and with it the front
    // faces that cover a piece there: a mesh whose box may reach the plane is drawn by its
    // triangles, clipped there as the renderer clips them.
    return mesh.pieces.empty() || nearest <= frustum.nearDistance * nearPlaneWidening;
}

std::size_t OcclusionCulling::OccluderCost(const Model::Mesh& mesh, float nearest) const {
    if (DrawnByTriangles(mesh, nearest)) {
        return mesh.triangles.size();
    }
    // A piece's outline takes projecting its corners, ordering them on screen and filling one
    // polygon of as many edges as the outline has: about a triangle's work per three corners.
    std::size_t cost = 0;
    for (const Model::SolidPiece& piece : mesh.pieces) {
        cost += static_cast<std::size_t>(piece.cornerCount + 2) / 3;
    }
    return cost;
}

void OcclusionCulling::AddOccluder(const DrawItem& item, const Matrix4& modelView, float nearest) {
    // The clip matrix is made again as the renderer makes it, for the same rounding.
    const Matrix4 clip = Multiply(projection, modelView);
    const Model::Mesh& mesh = *item.mesh;
    if (DrawnByTriangles(mesh, nearest)) {
        raster.AddTriangles(buffer, mesh, clip);
        return;
    }
    for (const Model::SolidPiece& piece : mesh.pieces) {
        raster.AddPiece(buffer, piece, clip);
    }
}

bool OcclusionCulling::Hidden(const Placement& placement) const {
    return buffer.Hides(placement.pixels, placement.hiddenBehind);
}
