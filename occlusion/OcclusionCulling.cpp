#include "occlusion/OcclusionCulling.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>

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
// Of the rest, this many of the nearest are drawn, nearest first, each unless it is hidden
// already, until this many triangles are drawn in the frame. The instance tree makes every
// instance about equally small on screen, so what hides the many far items is the many near
// ones, not a few large ones; and far ones are mostly hidden themselves.
constexpr std::size_t nearestOccluders = 65536;
constexpr std::uint64_t occluderTriangles = 262144;
// The smallest depth difference, in normalized device z, that counts as hidden: many steps of
// a 24-bit depth buffer. An item's rasterised depth can reach a little beyond its corners'
// (snapped slivers), so its own depth change over a pixel is added to this.
constexpr float depthMargin = 4e-6f;
// Depths just beyond the far plane are drawn or not as the renderer rounds them.
constexpr float farPlaneMargin = 1e-6f;
// Scale levels are sorted by counting when they span at most this many values.
constexpr std::int64_t countedLevels = 4096;

struct Box {
    Model::Position low;
    Model::Position high;
};

std::uint64_t TriangleCount(const DrawItem& item) {
    return item.kind == DrawItem::meshKind && item.mesh != nullptr ? item.mesh->triangles.size()
                                                                   : 0;
}

bool BoxOf(const DrawItem& item, Box& box) {
    if (item.kind == DrawItem::lineKind) {
        if (item.lineVertices == nullptr) {
            return false;
        }
        const Vector4& a = item.lineVertices[0];
        const Vector4& b = item.lineVertices[1];
        box = Box{{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                  {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}};
        return true;
    }
    if (item.mesh == nullptr || !item.mesh->HasBounds()) {
        return false;
    }
    box = Box{item.mesh->low, item.mesh->high};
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
    return p[11] == -1.0f && xScale > 0.0f && yScale > 0.0f && zScale < 0.0f;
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
    removed.assign(count, 0);
    if (!frustum.Take(projection)) {
        return figures;
    }
    buffer.Reset(width, height);
    PlaceItems(frame);
    OrderByLevel();

    occluderTrianglesDrawn = 0;
    std::size_t first = 0;
    while (first < byLevel.size()) {
        const std::int32_t level = placements[byLevel[first]].level;
        std::size_t end = first;
        while (end < byLevel.size() && placements[byLevel[end]].level == level) {
            ++end;
        }
        if (first > 0) {
            buffer.CoverFartherLevels();
        }
        figures.occluders += CullLevel(frame, first, end);
        first = end;
    }

    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t triangles = TriangleCount(frame.GetItem(i));
        figures.triangles += triangles;
        if (removed[i] != 0) {
            ++figures.culledItems;
            figures.culledTriangles += triangles;
        }
    }
    frame.RemoveItems(removed);
    figures.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return figures;
}

void OcclusionCulling::PlaceItems(const GraphicsFrame& frame) {
    const std::uint32_t count = frame.ItemCount();
    placements.resize(count);
    const float halfWidth = 0.5f * static_cast<float>(width);
    const float halfHeight = 0.5f * static_cast<float>(height);
    for (std::uint32_t i = 0; i < count; ++i) {
        const DrawItem& item = frame.GetItem(i);
        Placement& placement = placements[i];
        placement = Placement{};
        placement.level = item.scaleLevel;
        Box box;
        if (!BoxOf(item, box)) {
            continue;
        }
        // The box in eye coordinates, widened to a box along the eye's axes: its centre moved
        // by the model-view matrix, its half sides by the matrix's absolute values.
        const float* m = frame.GetMatrix(item.matrixIndex).Data();
        float centre[3];
        float half[3];
        for (int row = 0; row < 3; ++row) {
            centre[row] = m[12 + row];
            half[row] = 0.0f;
            for (int axis = 0; axis < 3; ++axis) {
                const float middle = 0.5f * (box.low[axis] + box.high[axis]);
                const float side = 0.5f * (box.high[axis] - box.low[axis]);
                centre[row] += m[4 * axis + row] * middle;
                half[row] += std::abs(m[4 * axis + row]) * side;
            }
        }
        // Distances along the view; what reaches the eye's plane can cover any part of the
        // picture.
        const float nearest = -centre[2] - half[2];
        const float farthest = -centre[2] + half[2];
        if (!(nearest > 0.0f) || !std::isfinite(farthest)) {
            continue;
        }
        const float toNearest = 1.0f / nearest;
        const float toFarthest = 1.0f / farthest;
        // x / d over the box is least at the nearest distance for negative x and at the
        // farthest for positive x: the lesser of the two, without a branch on the sign.
        const auto lowest = [&](float at) { return std::min(at * toNearest, at * toFarthest); };
        const auto highest = [&](float at) { return std::max(at * toNearest, at * toFarthest); };
        const float left = frustum.xScale * lowest(centre[0] - half[0]) + frustum.xShift;
        const float right = frustum.xScale * highest(centre[0] + half[0]) + frustum.xShift;
        const float bottom = frustum.yScale * lowest(centre[1] - half[1]) + frustum.yShift;
        const float top = frustum.yScale * highest(centre[1] + half[1]) + frustum.yShift;
        const float nearestZ = frustum.zShift + frustum.zScale * toNearest;
        const float farthestZ = frustum.zShift + frustum.zScale * toFarthest;

        const bool lines = item.kind == DrawItem::lineKind || item.asLines;
        const float widening =
            areaWidening + (lines ? 0.5f * std::max(item.lineWidth, 1.0f) : 0.0f);
        const OcclusionBuffer::Rectangle area{
            (left + 1.0f) * halfWidth - widening, (bottom + 1.0f) * halfHeight - widening,
            (right + 1.0f) * halfWidth + widening, (top + 1.0f) * halfHeight + widening};
        if (!std::isfinite(area.x0) || !std::isfinite(area.x1) || !std::isfinite(area.y0) ||
            !std::isfinite(area.y1)) {
            continue;
        }
        const bool offScreen = area.x1 <= 0.0f || area.y1 <= 0.0f ||
                               area.x0 >= static_cast<float>(width) ||
                               area.y0 >= static_cast<float>(height);
        const bool outsideDepth = nearestZ > 1.0f + farPlaneMargin || farthestZ < -1.0f;
        if (offScreen || outsideDepth) {
            placement.reach = Placement::Reach::Nowhere;
            removed[i] = 1;
            continue;
        }
        placement.reach = Placement::Reach::Area;
        placement.cells = buffer.CellsOf(area);
        const float side = std::max({area.x1 - area.x0, area.y1 - area.y0, 1.0f});
        placement.hiddenBehind = nearestZ - depthMargin - (farthestZ - nearestZ) / side;
        placement.distance = nearest;
        placement.occluder = item.IsOpaque() && item.kind == DrawItem::meshKind && !item.asLines &&
                             std::min(area.x1 - area.x0, area.y1 - area.y0) - 2.0f * widening >=
                                 occluderSmallestSide;
    }
}

void OcclusionCulling::OrderByLevel() {
    const auto count = static_cast<std::uint32_t>(placements.size());
    byLevel.resize(count);
    if (count == 0) {
        return;
    }
    std::int32_t lowest = placements[0].level, highest = placements[0].level;
    for (const Placement& placement : placements) {
        lowest = std::min(lowest, placement.level);
        highest = std::max(highest, placement.level);
    }
    if (std::int64_t{highest} - lowest >= countedLevels) {
        for (std::uint32_t i = 0; i < count; ++i) {
            byLevel[i] = i;
        }
        std::stable_sort(byLevel.begin(), byLevel.end(), [this](std::uint32_t a, std::uint32_t b) {
            return placements[a].level < placements[b].level;
        });
        return;
    }
    levelCounts.assign(static_cast<std::size_t>(highest - lowest) + 2, 0);
    for (const Placement& placement : placements) {
        ++levelCounts[static_cast<std::size_t>(placement.level - lowest) + 1];
    }
    for (std::size_t i = 1; i < levelCounts.size(); ++i) {
        levelCounts[i] += levelCounts[i - 1];
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        byLevel[levelCounts[static_cast<std::size_t>(placements[i].level - lowest)]++] = i;
    }
}

std::uint32_t OcclusionCulling::CullLevel(const GraphicsFrame& frame, std::size_t first,
                                          std::size_t end) {
    occluders.clear();
    for (std::size_t k = first; k < end; ++k) {
        const std::uint32_t i = byLevel[k];
        const Placement& placement = placements[i];
        if (placement.reach == Placement::Reach::Area && placement.occluder) {
            // Positive floats order as their bits do.
            occluders.push_back({std::bit_cast<std::uint32_t>(placement.distance), i});
        }
    }
    OrderNearestFirst(occluders);
    if (occluders.size() > nearestOccluders) {
        occluders.resize(nearestOccluders);
    }
    std::uint32_t drawn = 0;
    for (const Candidate& candidate : occluders) {
        const std::uint32_t i = candidate.index;
        if (Hidden(placements[i])) {
            removed[i] = 1;
            continue;
        }
        const DrawItem& item = frame.GetItem(i);
        const std::size_t triangles = item.mesh->HasInnerBox() ? 2 : item.mesh->triangles.size();
        if (occluderTrianglesDrawn + triangles > occluderTriangles) {
            continue;
        }
        occluderTrianglesDrawn += triangles;
        AddOccluder(item, frame.GetMatrix(item.matrixIndex));
        ++drawn;
    }
    for (std::size_t k = first; k < end; ++k) {
        const std::uint32_t i = byLevel[k];
        const Placement& placement = placements[i];
        if (placement.reach == Placement::Reach::Area && removed[i] == 0 && Hidden(placement)) {
            removed[i] = 1;
        }
    }
    return drawn;
}

// A radix sort on the top 16 bits of the keys: the order need only be about right, as it
// decides how much is culled, not whether culling is sound.
void OcclusionCulling::OrderNearestFirst(std::vector<Candidate>& candidates) {
    constexpr int digitBits = 8;
    constexpr std::size_t digits = std::size_t{1} << digitBits;
    sorted.resize(candidates.size());
    for (const int shift : {16, 24}) {
        std::uint32_t starts[digits + 1] = {};
        for (const Candidate& candidate : candidates) {
            ++starts[(candidate.key >> shift & (digits - 1)) + 1];
        }
        for (std::size_t d = 1; d <= digits; ++d) {
            starts[d] += starts[d - 1];
        }
        for (const Candidate& candidate : candidates) {
            sorted[starts[candidate.key >> shift & (digits - 1)]++] = candidate;
        }
        candidates.swap(sorted);
    }
}

void OcclusionCulling::AddOccluder(const DrawItem& item, const Matrix4& modelView) {
    // The clip matrix is made again as the renderer makes it, for the same rounding.
    const Matrix4 clip = Multiply(projection, modelView);
    const Model::Mesh& mesh = *item.mesh;
    if (mesh.HasInnerBox()) {
        AddInnerBox(mesh, clip);
    } else {
        AddTriangles(mesh, clip);
    }
}

// A box on screen is the convex hull of its corners, and the mesh around it covers that hull
// no farther than the box's farthest corner.
void OcclusionCulling::AddInnerBox(const Model::Mesh& mesh, const Matrix4& clip) {
    constexpr int boxCorners = 8;
    OcclusionBuffer::Corner projected[boxCorners];
    float farthest = -1.0f;
    for (int corner = 0; corner < boxCorners; ++corner) {
        Model::Position p;
        for (int axis = 0; axis < 3; ++axis) {
            p[axis] = (corner >> axis & 1) != 0 ? mesh.innerHigh[axis] : mesh.innerLow[axis];
        }
        if (!Project(clip, p, projected[corner])) {
            return;
        }
        farthest = std::max(farthest, projected[corner].z);
    }
    // The hull, counter-clockwise: lower then upper chain over the corners sorted by x.
    std::sort(projected, projected + boxCorners,
              [](const OcclusionBuffer::Corner& a, const OcclusionBuffer::Corner& b) {
                  return a.x < b.x || (a.x == b.x && a.y < b.y);
              });
    const auto turnsLeft = [](const OcclusionBuffer::Corner& o, const OcclusionBuffer::Corner& a,
                              const OcclusionBuffer::Corner& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x) > 0.0;
    };
    OcclusionBuffer::Corner hull[2 * boxCorners];
    int count = 0;
    for (int i = 0; i < boxCorners; ++i) {
        while (count >= 2 && !turnsLeft(hull[count - 2], hull[count - 1], projected[i])) {
            --count;
        }
        hull[count++] = projected[i];
    }
    const int lower = count + 1;
    for (int i = boxCorners - 2; i >= 0; --i) {
        while (count >= lower && !turnsLeft(hull[count - 2], hull[count - 1], projected[i])) {
            --count;
        }
        hull[count++] = projected[i];
    }
    // The last corner repeats the first.
    --count;
    if (count >= 3 && count <= OcclusionBuffer::maxCorners) {
        buffer.AddSilhouette(hull, count, farthest);
    }
}

bool OcclusionCulling::Project(const Matrix4& clip, const Model::Position& p,
                               OcclusionBuffer::Corner& corner) const {
    const Float4 at = ColumnOf(clip, 3) + ColumnOf(clip, 0) * p[0] + ColumnOf(clip, 1) * p[1] +
                      ColumnOf(clip, 2) * p[2];
    const float w = at[3];
    const float z = at[2] / w;
    corner = {(static_cast<double>(at[0] / w) + 1.0) * 0.5 * width,
              (static_cast<double>(at[1] / w) + 1.0) * 0.5 * height, z};
    // Corners outside the near and far planes are clipped away by the renderer, and with
    // them part of what they bound: such shapes hide nothing here.
    return w > 0.0f && z >= -1.0f && z <= 1.0f && std::isfinite(corner.x) &&
           std::isfinite(corner.y);
}

void OcclusionCulling::AddTriangles(const Model::Mesh& mesh, const Matrix4& clip) {
    corners.resize(mesh.vertices.size());
    cornerDrawn.resize(mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        cornerDrawn[v] = Project(clip, mesh.vertices[v], corners[v]) ? 1 : 0;
    }
    // Only front faces are drawn, and only they hide; so only edges between two of them are
    // shared on screen.
    const auto triangleCount = mesh.triangles.size();
    facing.resize(triangleCount);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const auto [a, b, c] = mesh.triangles[t].indices;
        const OcclusionBuffer::Corner& p = corners[a];
        const OcclusionBuffer::Corner& q = corners[b];
        const OcclusionBuffer::Corner& r = corners[c];
        facing[t] = cornerDrawn[a] != 0 && cornerDrawn[b] != 0 && cornerDrawn[c] != 0 &&
                    (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x) > 0.0;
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
        const auto [a, b, c] = mesh.triangles[t].indices;
        buffer.AddTriangle(corners[a], corners[b], corners[c], shared);
    }
}

bool OcclusionCulling::Hidden(const Placement& placement) const {
    return buffer.Hides(placement.cells, placement.hiddenBehind);
}
