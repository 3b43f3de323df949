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
        AddTriangles(mesh, clip);
        return;
    }
    for (const Model::SolidPiece& piece : mesh.pieces) {
        AddPiece(piece, clip);
    }
}

// A convex solid on screen is the convex hull of its corners, and the mesh around it covers
// that hull no farther than the solid's front surface, which the buffer bounds by the depths of
// the hull's corners.
void OcclusionCulling::AddPiece(const Model::SolidPiece& piece, const Matrix4& clip) {
    constexpr int maxCorners = Model::SolidPiece::maxCorners;
    static_assert(maxCorners <= OcclusionBuffer::maxCorners, "an outline fits the buffer");
    const int count = piece.cornerCount;
    OcclusionBuffer::Corner projected[maxCorners];
    for (int corner = 0; corner < count; ++corner) {
        if (!Project(ToClip(clip, piece.corners[static_cast<std::size_t>(corner)]),
                     projected[corner])) {
            return;
        }
    }
    // The hull, counter-clockwise: lower then upper chain over the corners sorted by x.
    std::sort(projected, projected + count,
              [](const OcclusionBuffer::Corner& a, const OcclusionBuffer::Corner& b) {
                  return a.x < b.x || (a.x == b.x && a.y < b.y);
              });
    const auto turnsLeft = [](const OcclusionBuffer::Corner& o, const OcclusionBuffer::Corner& a,
                              const OcclusionBuffer::Corner& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x) > 0.0;
    };
    OcclusionBuffer::Corner hull[2 * maxCorners];
    int hullCount = 0;
    for (int i = 0; i < count; ++i) {
        while (hullCount >= 2 &&
               !turnsLeft(hull[hullCount - 2], hull[hullCount - 1], projected[i])) {
            --hullCount;
        }
        hull[hullCount++] = projected[i];
    }
    const int lower = hullCount + 1;
    for (int i = count - 2; i >= 0; --i) {
        while (hullCount >= lower &&
               !turnsLeft(hull[hullCount - 2], hull[hullCount - 1], projected[i])) {
            --hullCount;
        }
        hull[hullCount++] = projected[i];
    }
    // The last corner repeats the first.
    --hullCount;
    if (hullCount >= 3) {
        buffer.AddSilhouette(hull, hullCount);
    }
}

Float4 OcclusionCulling::ToClip(const Matrix4& clip, const Model::Position& p) {
    return ColumnOf(clip, 3) + ColumnOf(clip, 0) * p[0] + ColumnOf(clip, 1) * p[1] +
           ColumnOf(clip, 2) * p[2];
}

bool OcclusionCulling::Project(Float4 at, OcclusionBuffer::Corner& corner) const {
    const float w = at[3];
    const Float4 device = at / LaneOf<3>(at);
    const float z = device[2];
    corner = {(static_cast<double>(device[0]) + 1.0) * 0.5 * width,
              (static_cast<double>(device[1]) + 1.0) * 0.5 * height, z};
    // Corners outside the near and far planes are clipped away by the renderer, and with
    // them part of what they bound: such shapes hide nothing here.
    return w > 0.0f && z >= -1.0f && z <= 1.0f && std::isfinite(corner.x) &&
           std::isfinite(corner.y);
}

void OcclusionCulling::AddTriangles(const Model::Mesh& mesh, const Matrix4& clip) {
    const std::size_t cornerCount = mesh.vertices.size();
    clipCorners.resize(cornerCount);
    corners.resize(cornerCount);
    cornerSides.resize(cornerCount);
    for (std::size_t v = 0; v < cornerCount; ++v) {
        const Float4 at = ToClip(clip, mesh.vertices[v]);
        clipCorners[v] = at;
        cornerSides[v] = Project(at, corners[v]) ? CornerSide::projected
                         : at[2] + at[3] < 0.0f  ? CornerSide::beforeNearPlane
                                                 : CornerSide::lost;
    }
    // Only front faces are drawn, and only they hide; so only edges between two of them are
    // shared on screen.
    const auto triangleCount = mesh.triangles.size();
    facing.resize(triangleCount);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        facing[t] = FacesTheEye(mesh.triangles[t].indices);
    }
    const bool linked = mesh.neighbours.size() == triangleCount;
    for (std::size_t t = 0; t < triangleCount; ++t) {
        if (facing[t] == 0) {
            continue;
        }
        std::array<bool, 3> shared{};
        for (int e = 0; linked && e < 3; ++e) {
            const std::int32_t other = mesh.neighbours[t][e];
            shared[e] =
                other != Model::Mesh::noNeighbour && facing[static_cast<std::size_t>(other)] != 0;
        }
        const auto& indices = mesh.triangles[t].indices;
        const auto [a, b, c] = indices;
        if (AllProjected(indices)) {
            buffer.AddTriangle(corners[a], corners[b], corners[c], shared);
        } else {
            AddClipped(indices, shared);
        }
    }
}

bool OcclusionCulling::AllProjected(const Corners& indices) const {
    return std::all_of(indices.begin(), indices.end(), [this](std::int32_t v) {
        return cornerSides[static_cast<std::size_t>(v)] == CornerSide::projected;
    });
}

bool OcclusionCulling::FacesTheEye(const Corners& indices) const {
    if (AllProjected(indices)) {
        const auto [a, b, c] = indices;
        const OcclusionBuffer::Corner& p = corners[a];
        const OcclusionBuffer::Corner& q = corners[b];
        const OcclusionBuffer::Corner& r = corners[c];
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x) > 0.0;
    }
    ClippedTriangle clipped;
    if (!ClipAtNearPlane(indices, {}, clipped)) {
        return false;
    }
    double area2 = 0.0;
    for (int i = 0; i < clipped.count; ++i) {
        const OcclusionBuffer::Corner& p = clipped.corners[i];
        const OcclusionBuffer::Corner& q = clipped.corners[(i + 1) % clipped.count];
        area2 += p.x * q.y - q.x * p.y;
    }
    return area2 > 0.0;
}

// The part of a triangle beyond the near plane, as the renderer clips it: each corner in front
// of the plane gives way to where the triangle's edges cross it, at the nearest depth. Each
// corner of the part keeps whether the edge from it to the next is shared: the parts of the
// triangle's edges are, the cut along the plane is not.
bool OcclusionCulling::ClipAtNearPlane(const Corners& indices, const std::array<bool, 3>& shared,
                                       ClippedTriangle& clipped) const {
    clipped.count = 0;
    for (int edge = 0; edge < 3; ++edge) {
        const auto from = static_cast<std::size_t>(indices[static_cast<std::size_t>(edge)]);
        const auto to = static_cast<std::size_t>(indices[static_cast<std::size_t>((edge + 1) % 3)]);
        const bool fromBeyond = cornerSides[from] == CornerSide::projected;
        const bool toBeyond = cornerSides[to] == CornerSide::projected;
        if (cornerSides[from] == CornerSide::lost || cornerSides[to] == CornerSide::lost) {
            return false;
        }
        const bool along = shared[static_cast<std::size_t>(edge)];
        if (fromBeyond) {
            clipped.corners[clipped.count] = corners[from];
            clipped.shared[clipped.count++] = along;
        }
        if (fromBeyond == toBeyond) {
            continue;
        }
        const Float4 p = clipCorners[from];
        const Float4 q = clipCorners[to];
        const double pBeyond = static_cast<double>(p[2]) + p[3];
        const double qBeyond = static_cast<double>(q[2]) + q[3];
        // Within the edge, also where rounding put a corner just on the wrong side.
        const double t = std::clamp(pBeyond / (pBeyond - qBeyond), 0.0, 1.0);
        const double x = p[0] + t * (static_cast<double>(q[0]) - p[0]);
        const double y = p[1] + t * (static_cast<double>(q[1]) - p[1]);
        const double w = p[3] + t * (static_cast<double>(q[3]) - p[3]);
        OcclusionBuffer::Corner& crossing = clipped.corners[clipped.count];
        crossing = {(x / w + 1.0) * 0.5 * width, (y / w + 1.0) * 0.5 * height, -1.0f};
        if (!(w > 0.0) || !std::isfinite(crossing.x) || !std::isfinite(crossing.y)) {
            return false;
        }
        // Leaving the part the cut follows; entering it, the edge does.
        clipped.shared[clipped.count++] = !fromBeyond && along;
    }
    return clipped.count >= 3;
}

// A clipped triangle is drawn as a fan of triangles, whose inner edges lie inside it.
void OcclusionCulling::AddClipped(const Corners& indices, const std::array<bool, 3>& shared) {
    ClippedTriangle clipped;
    if (!ClipAtNearPlane(indices, shared, clipped)) {
        return;
    }
    const int last = clipped.count - 1;
    for (int i = 1; i < last; ++i) {
        buffer.AddTriangle(clipped.corners[0], clipped.corners[i], clipped.corners[i + 1],
                           {i == 1 ? clipped.shared[0] : true, clipped.shared[i],
                            i + 1 == last ? clipped.shared[last] : true});
    }
}

bool OcclusionCulling::Hidden(const Placement& placement) const {
    return buffer.Hides(placement.pixels, placement.hiddenBehind);
}
