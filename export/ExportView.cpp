#include "export/ExportView.h"

#include "export/FrameContent.h"
#include "rendering/GraphicsFrame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

namespace {

using Point = std::array<double, 3>;

// The space a frame's level was drawn in, in eye coordinates: between the near and far planes
// and inside the four sides of the view. A plane's value is positive inside it.
class Frustum {
public:
    static constexpr int planeCount = 6;

    Frustum(const Matrix4& projection, double nearPlane, double farPlane)
        : nearPlane(nearPlane),
          farPlane(farPlane),
          // Half the width and height of the view at depth 1.
          spreadX(1.0 / projection[0]),
          spreadY(1.0 / projection[5]) {}

    // The same view, its planes `scale` times as far.
    Frustum Scaled(double scale) const {
        Frustum scaled = *this;
        scaled.nearPlane *= scale;
        scaled.farPlane *= scale;
        return scaled;
    }

    double Value(int plane, const Point& p) const {
        const double depth = -p[2];
        switch (plane) {
            case 0:
                return depth - nearPlane;
            case 1:
                return farPlane - depth;
            case 2:
                return depth * spreadX + p[0];
            case 3:
                return depth * spreadX - p[0];
            case 4:
                return depth * spreadY + p[1];
            default:
                return depth * spreadY - p[1];
        }
    }

private:
    double nearPlane;
    double farPlane;
    double spreadX;
    double spreadY;
};

// Depths (distances in front of the eye) of what is drawn, as far as it is drawn.
class DepthRange {
public:
    double Nearest() const { return nearest; }
    double Farthest() const { return farthest; }
    bool Empty() const { return !(nearest <= farthest); }

    void Take(double depth) {
        nearest = std::min(nearest, depth);
        farthest = std::max(farthest, depth);
    }

private:
    double nearest = std::numeric_limits<double>::infinity();
    double farthest = -std::numeric_limits<double>::infinity();
};

// A convex polygon, cut down to its part inside a frustum: each plane adds at most one corner.
class ClippedPolygon {
public:
    static constexpr int mostCorners = 3 + Frustum::planeCount;

    ClippedPolygon(std::span<const Point> points) : count(static_cast<int>(points.size())) {
        std::copy(points.begin(), points.end(), corners.begin());
    }

    void ClipTo(const Frustum& frustum) {
        for (int plane = 0; plane < Frustum::planeCount && count > 0; ++plane) {
            std::array<Point, mostCorners> kept;
            int keptCount = 0;
            for (int i = 0; i < count; ++i) {
                const Point& a = corners[i];
                const Point& b = corners[(i + 1) % count];
                const double va = frustum.Value(plane, a);
                const double vb = frustum.Value(plane, b);
                if (va >= 0.0) {
                    kept[keptCount++] = a;
                }
                if ((va >= 0.0) != (vb >= 0.0) && keptCount < mostCorners) {
                    const double t = va / (va - vb);
                    kept[keptCount++] = {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]),
                                         a[2] + t * (b[2] - a[2])};
                }
            }
            corners = kept;
            count = keptCount;
        }
    }

    void TakeDepths(DepthRange& range) const {
        for (int i = 0; i < count; ++i) {
            range.Take(-corners[i][2]);
        }
    }

private:
    std::array<Point, mostCorners> corners;
    int count;
};

class EyeCoordinates {
public:
    explicit EyeCoordinates(const Matrix4& m) : m(m) {}
    Point operator()(float x, float y, float z) const {
        Point p;
        for (int row = 0; row < 3; ++row) {
            p[row] = static_cast<double>(m[row]) * x + static_cast<double>(m[4 + row]) * y +
                     static_cast<double>(m[8 + row]) * z + m[12 + row];
        }
        return p;
    }
    Point operator()(const std::array<float, 3>& p) const { return (*this)(p[0], p[1], p[2]); }

private:
    const Matrix4& m;
};

void TakeMesh(const Model::Mesh& mesh, const EyeCoordinates& eye, const Frustum& frustum,
              DepthRange& range) {
    if (mesh.HasBounds()) {
        // Most meshes lie wholly inside the view or wholly outside one of its planes, which
        // their box tells at once; its corners are no nearer than the mesh, nor farther.
        std::array<Point, 8> corners;
        for (int c = 0; c < 8; ++c) {
            corners[c] = eye(c & 1 ? mesh.high[0] : mesh.low[0], c & 2 ? mesh.high[1] : mesh.low[1],
                             c & 4 ? mesh.high[2] : mesh.low[2]);
        }
        bool inside = true;
        for (int plane = 0; plane < Frustum::planeCount; ++plane) {
            int outside = 0;
            for (const Point& corner : corners) {
                outside += frustum.Value(plane, corner) < 0.0 ? 1 : 0;
            }
            if (outside == 8) {
                return;
            }
            inside = inside && outside == 0;
        }
        if (inside) {
            for (const Point& corner : corners) {
                range.Take(-corner[2]);
            }
            return;
        }
    }
    for (const Model::Triangle& triangle : mesh.triangles) {
        std::array<Point, 3> points;
        for (int c = 0; c < 3; ++c) {
            points[c] = eye(mesh.vertices[static_cast<std::size_t>(triangle.indices[c])]);
        }
        ClippedPolygon polygon(points);
        polygon.ClipTo(frustum);
        polygon.TakeDepths(range);
    }
}

DepthRange DrawnDepths(const FrameContent& content, const Frustum& drawn) {
    DepthRange range;
    for (const FrameContent::Instance& instance : content.Instances()) {
        // A level's geometry was drawn shrunk by its scale, and clipped there.
        const Frustum frustum = drawn.Scaled(instance.levelScale);
        const EyeCoordinates eye(instance.modelView);
        for (std::uint32_t p = 0; p < instance.partCount; ++p) {
            const DrawItem& item = *content.Parts()[instance.firstPart + p].item;
            if (item.kind == DrawItem::lineKind) {
                const Vector4* ends = item.lineVertices;
                const std::array<Point, 2> points = {eye(ends[0].x, ends[0].y, ends[0].z),
                                                     eye(ends[1].x, ends[1].y, ends[1].z)};
                ClippedPolygon segment(points);
                segment.ClipTo(frustum);
                segment.TakeDepths(range);
            } else {
                TakeMesh(*item.mesh, eye, frustum, range);
            }
        }
    }
    return range;
}

Vector4 UnitDirection(const Vector4& v) {
    const double length =
        std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                  static_cast<double>(v.z) * v.z);
    if (!(length > 0.0) || !std::isfinite(length)) {
        return {0.0f, 0.0f, 1.0f, 0.0f};
    }
    return {static_cast<float>(v.x / length), static_cast<float>(v.y / length),
            static_cast<float>(v.z / length), 0.0f};
}

}  // namespace

ExportView ExportView::Of(const FrameContent& content, const Matrix4& projection) {
    // A perspective projection holds 1 / tan(fovy / 2) in element 5 and that divided by the
    // aspect in element 0; near and far follow from elements 10 and 14.
    ExportView view;
    view.yfov = 2.0 * std::atan(1.0 / projection[5]);
    view.aspectRatio = static_cast<double>(projection[5]) / projection[0];
    const double nearPlane = projection[14] / (projection[10] - 1.0);
    const double farPlane = projection[14] / (projection[10] + 1.0);
    const DepthRange drawn = DrawnDepths(content, Frustum(projection, nearPlane, farPlane));
    if (drawn.Empty()) {
        view.znear = nearPlane;
        view.zfar = farPlane * content.LargestLevelScale();
    } else {
        view.nearestDepth = drawn.Nearest();
        view.farthestDepth = drawn.Farthest();
        view.znear = nearShare * view.nearestDepth;
        view.zfar = std::max(view.farthestDepth * (1.0 + farMargin), 2.0 * view.znear);
    }
    view.towardsLight = UnitDirection(content.Light());
    return view;
}
