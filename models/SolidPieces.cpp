#include "models/SolidPieces.h"

#include "models/MeshTopology.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace {

// The positions of a part's corners, each once.
std::vector<Model::Position> DistinctCorners(const Model::Mesh& mesh,
                                             std::span<const std::int32_t> part,
                                             const std::vector<std::uint32_t>& welded) {
    std::vector<std::uint32_t> used;
    used.reserve(part.size() * 3);
    for (const std::int32_t t : part) {
        for (const std::int32_t corner : mesh.triangles[static_cast<std::size_t>(t)].indices) {
            used.push_back(welded[static_cast<std::size_t>(corner)]);
        }
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    std::vector<Model::Position> corners;
    corners.reserve(used.size());
    for (const std::uint32_t v : used) {
        corners.push_back(mesh.vertices[v]);
    }
    return corners;
}

using Point = std::array<double, 3>;

Point MeanOf(const std::vector<Model::Position>& corners) {
    Point mean{0.0, 0.0, 0.0};
    for (const Model::Position& corner : corners) {
        for (int axis = 0; axis < 3; ++axis) {
            mean[axis] += corner[axis];
        }
    }
    for (double& coordinate : mean) {
        coordinate /= static_cast<double>(corners.size());
    }
    return mean;
}

// Half the largest side of the box around the corners.
double HalfSize(const std::vector<Model::Position>& corners) {
    Model::Position low = corners.front();
    Model::Position high = corners.front();
    for (const Model::Position& corner : corners) {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], corner[axis]);
            high[axis] = std::max(high[axis], corner[axis]);
        }
    }
    double size = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        size = std::max(size, 0.5 * (static_cast<double>(high[axis]) - low[axis]));
    }
    return size;
}

// Whether the triangles of a closed part bound a convex solid and face away from it: every
// corner lies on or behind the plane of every triangle, and the corners' mean, which lies
// inside the solid, well behind all of them.
bool BoundsConvexSolid(const Model::Mesh& mesh, std::span<const std::int32_t> part,
                       const std::vector<Model::Position>& corners) {
    // How far a corner may lie beyond a plane, as a share of the part's size: enough for the
    // rounding of the file's numbers.
    constexpr double tolerance = 1e-5;
    const double size = HalfSize(corners);
    if (!(size > 0.0) || !std::isfinite(size)) {
        return false;
    }
    const Point mean = MeanOf(corners);
    bool anyPlane = false;
    for (const std::int32_t t : part) {
        const auto& indices = mesh.triangles[static_cast<std::size_t>(t)].indices;
        const Model::Position& a = mesh.vertices[static_cast<std::size_t>(indices[0])];
        const Model::Position& b = mesh.vertices[static_cast<std::size_t>(indices[1])];
        const Model::Position& c = mesh.vertices[static_cast<std::size_t>(indices[2])];
        Point u, v;
        for (int axis = 0; axis < 3; ++axis) {
            u[axis] = static_cast<double>(b[axis]) - a[axis];
            v[axis] = static_cast<double>(c[axis]) - a[axis];
        }
        Point normal{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                     u[0] * v[1] - u[1] * v[0]};
        const double length =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (!(length > 0.0)) {
            continue;
        }
        for (double& coordinate : normal) {
            coordinate /= length;
        }
        const auto beyond = [&](const auto& point) {
            double sum = 0.0;
            for (int axis = 0; axis < 3; ++axis) {
                sum += normal[axis] * (point[axis] - a[axis]);
            }
            return sum;
        };
        for (const Model::Position& corner : corners) {
            if (beyond(corner) > tolerance * size) {
                return false;
            }
        }
        if (!(-beyond(mean) > tolerance * size)) {
            return false;
        }
        anyPlane = true;
    }
    return anyPlane;
}

// All of the corners where a piece holds them; otherwise a well spread choice: the corner
// farthest from their mean, then each time the corner farthest from all chosen so far. Any
// choice of a convex solid's corners spans a hull inside it.
Model::SolidPiece SpreadCorners(const std::vector<Model::Position>& corners) {
    Model::SolidPiece piece;
    if (corners.size() <= Model::SolidPiece::maxCorners) {
        std::copy(corners.begin(), corners.end(), piece.corners.begin());
        piece.cornerCount = static_cast<int>(corners.size());
        return piece;
    }
    const auto squaredDistance = [](const Model::Position& p, const auto& q) {
        double sum = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double d = static_cast<double>(p[axis]) - q[axis];
            sum += d * d;
        }
        return sum;
    };
    const Point mean = MeanOf(corners);
    std::vector<double> fromChosen(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        fromChosen[i] = squaredDistance(corners[i], mean);
    }
    while (piece.cornerCount < Model::SolidPiece::maxCorners) {
        const auto farthest = std::max_element(fromChosen.begin(), fromChosen.end());
        const Model::Position chosen =
            corners[static_cast<std::size_t>(farthest - fromChosen.begin())];
        const bool first = piece.cornerCount == 0;
        piece.corners[static_cast<std::size_t>(piece.cornerCount++)] = chosen;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const double distance = squaredDistance(corners[i], chosen);
            fromChosen[i] = first ? distance : std::min(fromChosen[i], distance);
        }
    }
    return piece;
}

}  // namespace

namespace SolidPieces {

std::vector<Model::SolidPiece> Fit(const Model::Mesh& mesh,
                                   const std::vector<std::uint32_t>& welded) {
    std::vector<Model::SolidPiece> pieces;
    if (mesh.neighbours.size() != mesh.triangles.size()) {
        return pieces;
    }
    // Checking convexity takes every corner of a part against each of its triangles' planes:
    // parts beyond what is left of this go without a piece rather than slow down loading.
    constexpr double largestCheck = 4e6;
    double checksLeft = largestCheck;
    const MeshTopology::ConnectedParts parts(mesh.neighbours);
    for (std::size_t k = 0; k < parts.Count(); ++k) {
        const std::span<const std::int32_t> part = parts.Part(k);
        if (!MeshTopology::IsClosed(part, mesh.neighbours)) {
            continue;
        }
        const std::vector<Model::Position> corners = DistinctCorners(mesh, part, welded);
        const double checks =
            static_cast<double>(part.size()) * static_cast<double>(corners.size());
        if (checks > checksLeft) {
            continue;
        }
        checksLeft -= checks;
        if (BoundsConvexSolid(mesh, part, corners)) {
            pieces.push_back(SpreadCorners(corners));
        }
    }
    return pieces;
}

}  // namespace SolidPieces
