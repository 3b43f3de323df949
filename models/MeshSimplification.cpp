/*
 * Builds the chain of coarser versions of a mesh with meshoptimizer. SimplifiedVersions picks the
 * input, either welded positions for a faceted mesh or the corners from IndexCorners, and then
 * simplifies that full input once per step. Each result is reordered for the vertex cache and, for
 * a faceted mesh, given new corners with face normals. The loop carries the previous version's
 * size and error forward to decide when to stop and to keep errors from falling.
 */
#include "models/MeshSimplification.h"

#include "models/IndexedMesh.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

// Where a step stops this far short of its share, the error bound stopped it: a coarser step
// would stop at the same place.
constexpr double stoppedShort = 2.0;

// What the simplifier works on: triangles over a list of positions (the first three floats of
// every `stride` bytes), and how the triangles of its results become a version's.
struct SimplifierInput {
    // Points into the mesh's vertices or the indexed corners, neither of which may be resized
    // while this is in use.
    const float* positions;
    std::size_t positionCount;
    std::size_t stride;
    std::vector<std::uint32_t> indices;
    // Faceted meshes: the versions' triangles get corners of their own.
    bool faceted;
};

bool AllFinite(const std::vector<Model::Position>& positions) {
    return std::all_of(positions.begin(), positions.end(), [](const Model::Position& p) {
        return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    });
}

bool IsFaceted(const Model::Mesh& mesh) {
    using Bits = std::array<std::uint32_t, 3>;
    // One triangle with differing corner normals is enough to make the whole mesh count as not
    // faceted.
    return std::all_of(mesh.triangles.begin(), mesh.triangles.end(), [](const auto& triangle) {
        const Bits first = std::bit_cast<Bits>(triangle.normals[0]);
        return std::bit_cast<Bits>(triangle.normals[1]) == first &&
               std::bit_cast<Bits>(triangle.normals[2]) == first;
    });
}

// The triangles of a faceted mesh over its positions, each position once: files often repeat a
// position for every face that uses it, which the simplifier would take for a cut.
std::vector<std::uint32_t> WeldedTriangles(const Model::Mesh& mesh) {
    struct BitsHash {
        std::size_t operator()(const std::array<std::uint32_t, 3>& bits) const {
            std::uint64_t hash = bits[0];
            hash = (hash ^ bits[1]) * 0x100000001B3ull;
            hash = (hash ^ bits[2]) * 0x100000001B3ull;
            return static_cast<std::size_t>(hash ^ (hash >> 29));
        }
    };
    std::unordered_map<std::array<std::uint32_t, 3>, std::uint32_t, BitsHash> first;
    first.reserve(mesh.vertices.size());
    std::vector<std::uint32_t> welded(mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        // Minus zero is the same place as zero.
        const Model::Position& p = mesh.vertices[v];
        const std::array<std::uint32_t, 3> bits{std::bit_cast<std::uint32_t>(p[0] + 0.0f),
                                                std::bit_cast<std::uint32_t>(p[1] + 0.0f),
                                                std::bit_cast<std::uint32_t>(p[2] + 0.0f)};
        // The first vertex at a position stands for all later ones there: if vertices 0 and 5
        // coincide, welded[5] is 0. The values remain indices into mesh.vertices, which is not
        // compacted.
        welded[v] = first.try_emplace(bits, static_cast<std::uint32_t>(v)).first->second;
    }
    std::vector<std::uint32_t> indices;
    indices.reserve(mesh.triangles.size() * 3);
    for (const Model::Triangle& triangle : mesh.triangles) {
        // The check must precede the lookup in welded. It drops the same triangles as IndexCorners
        // does.
        if (CornersInRange(mesh, triangle)) {
            for (const std::int32_t corner : triangle.indices) {
                indices.push_back(welded[static_cast<std::size_t>(corner)]);
            }
        }
    }
    return indices;
}

Model::Normal FaceNormal(const Model::Position& a, const Model::Position& b,
                         const Model::Position& c) {
    const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    // The cross product of b - a and c - a, so the winding decides the side: (0,0,0), (1,0,0),
    // (0,1,0) gives (0, 0, 1).
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Written as a negation so that a NaN length is caught as well as zero.
    if (!(length > 0.0) || !std::isfinite(length)) {
        // What the model gives a triangle without area.
        return {0.0f, 0.0f, 1.0f};
    }
    return {static_cast<float>(nx / length), static_cast<float>(ny / length),
            static_cast<float>(nz / length)};
}

// A faceted version's triangles, given over positions, as corners of their own appended after
// the `firstCorner` corners before them.
void AddFacetedCorners(const std::vector<Model::Position>& positions,
                       std::vector<std::uint32_t>& indices, std::uint32_t firstCorner,
                       Model::Version& version) {
    version.addedCorners.reserve(indices.size());
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Model::Position& a = positions[indices[t]];
        const Model::Position& b = positions[indices[t + 1]];
        const Model::Position& c = positions[indices[t + 2]];
        const Model::Normal normal = FaceNormal(a, b, c);
        for (const Model::Position* p : {&a, &b, &c}) {
            version.addedCorners.push_back({*p, normal});
        }
    }
    // Runs only after the loop above, which still reads the indices as positions. With firstCorner
    // 3000 they become 3000, 3001, 3002 and so on, matching the order in which the corners were
    // appended.
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = firstCorner + static_cast<std::uint32_t>(i);
    }
}

}  // namespace

std::vector<Model::Version> SimplifiedVersions(const Model::Mesh& mesh, bool lockBorders) {
    std::vector<Model::Version> versions;
    // Returning no versions means that only the full mesh is available; a single infinite or NaN
    // coordinate is enough for that.
    if (mesh.triangles.size() < MeshSimplification::fewestTriangles || !AllFinite(mesh.vertices)) {
        return versions;
    }
    IndexedMesh corners = IndexCorners(mesh);
    if (corners.indices.empty()) {
        return versions;
    }
    SimplifierInput input;
    input.faceted = IsFaceted(mesh);
    if (input.faceted) {
        input.positions = mesh.vertices.front().data();
        input.positionCount = mesh.vertices.size();
        input.stride = sizeof(Model::Position);
        input.indices = WeldedTriangles(mesh);
    } else {
        input.positions = corners.vertices.front().position.data();
        input.positionCount = corners.vertices.size();
        input.stride = sizeof(Model::Corner);
        // Only the indices are moved out; corners.vertices must stay, since positions points into
        // it and its size is read below.
        input.indices = std::move(corners.indices);
    }
    const std::size_t fullIndices = input.indices.size();
    // The factor that turns the simplifier's relative error into a distance in the mesh's own
    // units.
    const float extent = meshopt_simplifyScale(input.positions, input.positionCount, input.stride);
    const unsigned options = lockBorders ? unsigned{meshopt_SimplifyLockBorder} : 0u;
    // Added corners are numbered after the mesh's own and those of finer versions. With 3000
    // corners, a first version of 500 triangles takes 3000 to 4499 and the next one starts at
    // 4500.
    auto cornerCount = static_cast<std::uint32_t>(corners.vertices.size());
    std::size_t previousIndices = fullIndices;
    float previousError = 0.0f;
    std::vector<std::uint32_t> simplified(fullIndices);
    for (const double step : MeshSimplification::steps) {
        // Computed in whole triangles, at least one, then turned into indices: 3000 indices are
        // 1000 triangles, so the steps aim at 1500, 300 and 30.
        const std::size_t target =
            std::max<std::size_t>(static_cast<std::size_t>(step * (fullIndices / 3)), 1) * 3;
        float relativeError = 0.0f;
        // The simplifier needs room for the full index count, so the buffer shrunk by the previous
        // step is grown again. Each step starts from the full input, so its error is measured
        // against the mesh and not against the previous version.
        simplified.resize(fullIndices);
        simplified.resize(meshopt_simplify(simplified.data(), input.indices.data(), fullIndices,
                                           input.positions, input.positionCount, input.stride,
                                           target, MeshSimplification::largestError, options,
                                           &relativeError));
        // Too small a gain ends the chain without adding a version: after one of 1500 indices the
        // next may have at most 1200. The first is compared with the full mesh.
        if (simplified.empty() ||
            static_cast<double>(simplified.size()) >
                MeshSimplification::leastFall * static_cast<double>(previousIndices)) {
            break;
        }
        Model::Version& version = versions.emplace_back();
        version.indices.resize(simplified.size());
        // Has to come before AddFacetedCorners, after which no two triangles share an index and
        // there is no reuse left to order for.
        meshopt_optimizeVertexCache(version.indices.data(), simplified.data(), simplified.size(),
                                    input.positionCount);
        if (input.faceted) {
            AddFacetedCorners(mesh.vertices, version.indices, cornerCount, version);
            cornerCount += static_cast<std::uint32_t>(version.addedCorners.size());
        }
        // A coarser version is never taken for closer to the mesh than a finer one.
        version.error =
            std::max(MeshSimplification::errorMargin * relativeError * extent, previousError);
        // A relative error of 0.01 on an extent of 10 is stored as 2 × 0.01 × 10 = 0.2, or as the
        // previous error if that is larger.
        previousError = version.error;
        previousIndices = simplified.size();
        // Unlike the break above, this one keeps the version just added: with a target of 300, a
        // result of 700 indices is kept and ends the chain.
        if (static_cast<double>(simplified.size()) > stoppedShort * static_cast<double>(target)) {
            break;
        }
    }
    return versions;
}

std::size_t VersionsMemoryUsed(const std::vector<Model::Version>& versions) {
    // Counts capacity rather than size, so reserved but unused space is included.
    std::size_t bytes = versions.capacity() * sizeof(Model::Version);
    for (const Model::Version& version : versions) {
        bytes += version.addedCorners.capacity() * sizeof(Model::Corner) +
                 version.indices.capacity() * sizeof(version.indices[0]);
    }
    return bytes;
}
