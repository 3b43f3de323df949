#include "occlusion/OccluderRaster.h"

#include <algorithm>
#include <cmath>

void OccluderRaster::SetPicture(int pictureWidth, int pictureHeight) {
    width = pictureWidth;
    height = pictureHeight;
}

// A convex solid on screen is the convex hull of its corners, and the mesh around it covers
// that hull no farther than the solid's front surface, which the buffer bounds by the depths of
// the hull's corners.
void OccluderRaster::AddPiece(OcclusionBuffer& buffer, const Model::SolidPiece& piece,
                              const Matrix4& clip) {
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

Float4 OccluderRaster::ToClip(const Matrix4& clip, const Model::Position& p) {
    return ColumnOf(clip, 3) + ColumnOf(clip, 0) * p[0] + ColumnOf(clip, 1) * p[1] +
           ColumnOf(clip, 2) * p[2];
}

bool OccluderRaster::Project(Float4 at, OcclusionBuffer::Corner& corner) const {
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

void OccluderRaster::AddTriangles(OcclusionBuffer& buffer, const Model::Mesh& mesh,
                                  const Matrix4& clip) {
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
            AddClipped(buffer, indices, shared);
        }
    }
}

bool OccluderRaster::AllProjected(const Corners& indices) const {
    return std::all_of(indices.begin(), indices.end(), [this](std::int32_t v) {
        return cornerSides[static_cast<std::size_t>(v)] == CornerSide::projected;
    });
}

bool OccluderRaster::FacesTheEye(const Corners& indices) const {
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
bool OccluderRaster::ClipAtNearPlane(const Corners& indices, const std::array<bool, 3>& shared,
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
void OccluderRaster::AddClipped(OcclusionBuffer& buffer, const Corners& indices,
                                const std::array<bool, 3>& shared) {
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
