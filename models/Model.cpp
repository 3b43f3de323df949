#include "models/Model.h"

#include "foundation/Exceptions.h"
#include "foundation/Fnv1a.h"
#include "models/MeshSimplification.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <span>
#include <string>
#include <unordered_map>

namespace {

// Corners of the triangles a face is split into; a quad keeps its winding in both halves.
constexpr std::array<std::array<int, 3>, 2> triangleCorners{{{0, 1, 2}, {3, 0, 2}}};
constexpr int quadCorners = 4;

// What a triangle without area gets: it covers no pixel, but the renderer still wants a unit
// normal rather than the NaN that normalising a zero vector would give.
constexpr Model::Normal degenerateNormal{0.0f, 0.0f, 1.0f};

int TriangleCount(const OBJFile::Face& face) {
    return face.vertexCount == quadCorners ? 2 : 1;
}

void CheckIndex(std::int32_t index, std::size_t count, bool mayBeAbsent, const char* what,
                const char* plural, const OBJFile::Face& face) {
    if (index >= 0 && static_cast<std::size_t>(index) < count) {
        return;
    }
    if (index == -1 && mayBeAbsent) {
        return;
    }
    // Shown as the file writes it: 1-based, so "-1" reads back as the relative index it was.
    std::string message = "Face refers to " + std::string(what) + " " +
                          std::to_string(static_cast<std::int64_t>(index) + 1) +
                          ", but the object has " + std::to_string(count) + " " + plural;
    if (index < -1) {
        message += " (negative indices are not supported)";
    }
    throw ParseException(face.line, message);
}

void CheckFace(const OBJFile::Face& face, const OBJFile::Object& object) {
    for (int corner = 0; corner < face.vertexCount; ++corner) {
        CheckIndex(face.vertexIndex[corner], object.vertices.size(), false, "vertex", "vertices",
                   face);
        CheckIndex(face.normalIndex[corner], object.normals.size(), true, "normal", "normals",
                   face);
    }
}

Model::Normal FlatNormal(const Model::Position& p0, const Model::Position& p1,
                         const Model::Position& p2) {
    const float ax = p1[0] - p0[0], ay = p1[1] - p0[1], az = p1[2] - p0[2];
    const float bx = p2[0] - p0[0], by = p2[1] - p0[1], bz = p2[2] - p0[2];
    const Model::Normal n{ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const float inverse = 1.0f / length;
    const Model::Normal unit{n[0] * inverse, n[1] * inverse, n[2] * inverse};
    if (!(length > 0.0f) || !std::isfinite(unit[0]) || !std::isfinite(unit[1]) ||
        !std::isfinite(unit[2])) {
        return degenerateNormal;
    }
    return unit;
}

// Builds the meshes one at a time so that one table per OBJ vertex serves all of them: an
// entry is valid for the mesh whose number it is stamped with.
class MeshBuilder {
public:
    explicit MeshBuilder(const OBJFile::Object& object)
        : object(object), stamp(object.vertices.size(), -1), meshIndex(object.vertices.size()) {}

    void Build(int meshNumber, const std::vector<const OBJFile::Face*>& faces, Model::Mesh& mesh) {
        for (const OBJFile::Face* face : faces) {
            std::array<std::int32_t, quadCorners> corners{};
            for (int corner = 0; corner < face->vertexCount; ++corner) {
                corners[corner] = MeshVertex(meshNumber, face->vertexIndex[corner], mesh);
            }
            for (int half = 0; half < TriangleCount(*face); ++half) {
                mesh.triangles.push_back(MakeTriangle(*face, corners, triangleCorners[half], mesh));
            }
        }
        mesh.vertices.shrink_to_fit();
    }

private:
    std::int32_t MeshVertex(int meshNumber, std::int32_t objVertex, Model::Mesh& mesh) {
        if (stamp[objVertex] != meshNumber) {
            stamp[objVertex] = meshNumber;
            meshIndex[objVertex] = static_cast<std::int32_t>(mesh.vertices.size());
            mesh.vertices.push_back(object.vertices[objVertex]);
        }
        return meshIndex[objVertex];
    }

    Model::Triangle MakeTriangle(const OBJFile::Face& face,
                                 const std::array<std::int32_t, quadCorners>& corners,
                                 const std::array<int, 3>& which, const Model::Mesh& mesh) const {
        Model::Triangle triangle;
        bool fileNormals = true;
        for (int i = 0; i < 3; ++i) {
            triangle.indices[i] = corners[which[i]];
            fileNormals = fileNormals && face.normalIndex[which[i]] != -1;
        }
        if (fileNormals) {
            for (int i = 0; i < 3; ++i) {
                triangle.normals[i] = object.normals[face.normalIndex[which[i]]];
            }
        } else {
            const Model::Normal flat =
                FlatNormal(mesh.vertices[triangle.indices[0]], mesh.vertices[triangle.indices[1]],
                           mesh.vertices[triangle.indices[2]]);
            triangle.normals = {flat, flat, flat};
        }
        triangle.hasNormals = true;
        return triangle;
    }

    const OBJFile::Object& object;
    std::vector<int> stamp;
    std::vector<std::int32_t> meshIndex;
};

// Orders draw items by mesh alike in every run: a 61-bit digest of the material's key and the
// geometry.
std::uint64_t MeshOrderKey(const Model::Mesh& mesh) {
    constexpr int keyBits = 61;
    Fnv1a digest;
    digest.AddValue(mesh.material != nullptr ? mesh.material->orderKey : 0);
    digest.Add(mesh.vertices.data(), mesh.vertices.size() * sizeof(Model::Position));
    for (const Model::Triangle& triangle : mesh.triangles) {
        digest.AddValue(triangle.indices);
        digest.AddValue(triangle.normals);
    }
    return digest.Value() >> (64 - keyBits);
}

// For each vertex, the first vertex at the same position: files often repeat a corner once per
// face, and triangles that meet at equal positions meet on screen as if they shared it.
std::vector<std::uint32_t> WeldedVertices(const std::vector<Model::Position>& vertices) {
    using Bits = std::array<std::uint32_t, 3>;
    std::vector<std::pair<Bits, std::uint32_t>> byPosition(vertices.size());
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        Bits bits;
        for (int axis = 0; axis < 3; ++axis) {
            // Minus zero is the same place as zero.
            bits[axis] = std::bit_cast<std::uint32_t>(vertices[v][axis] + 0.0f);
        }
        byPosition[v] = {bits, static_cast<std::uint32_t>(v)};
    }
    std::sort(byPosition.begin(), byPosition.end());
    std::vector<std::uint32_t> welded(vertices.size());
    for (std::size_t k = 0; k < byPosition.size(); ++k) {
        const bool same = k > 0 && byPosition[k].first == byPosition[k - 1].first;
        welded[byPosition[k].second] =
            same ? welded[byPosition[k - 1].second] : byPosition[k].second;
    }
    return welded;
}

// The triangles of a mesh grouped by the connected parts they form, joined through their
// neighbours: part k is triangles[starts[k]] to triangles[starts[k + 1] - 1].
struct ConnectedParts {
    std::vector<std::int32_t> triangles;
    std::vector<std::size_t> starts{0};

    explicit ConnectedParts(const std::vector<std::array<std::int32_t, 3>>& neighbours) {
        triangles.reserve(neighbours.size());
        std::vector<bool> reached(neighbours.size(), false);
        for (std::size_t seed = 0; seed < neighbours.size(); ++seed) {
            if (reached[seed]) {
                continue;
            }
            reached[seed] = true;
            triangles.push_back(static_cast<std::int32_t>(seed));
            for (std::size_t next = starts.back(); next < triangles.size(); ++next) {
                for (const std::int32_t other :
                     neighbours[static_cast<std::size_t>(triangles[next])]) {
                    if (other != Model::Mesh::noNeighbour &&
                        !reached[static_cast<std::size_t>(other)]) {
                        reached[static_cast<std::size_t>(other)] = true;
                        triangles.push_back(other);
                    }
                }
            }
            starts.push_back(triangles.size());
        }
    }

    std::size_t Count() const { return starts.size() - 1; }
    std::span<const std::int32_t> Part(std::size_t k) const {
        return std::span(triangles).subspan(starts[k], starts[k + 1] - starts[k]);
    }
};

// Whether every edge of a part's triangles borders exactly one other triangle.
bool IsClosed(std::span<const std::int32_t> part,
              const std::vector<std::array<std::int32_t, 3>>& neighbours) {
    return std::all_of(part.begin(), part.end(), [&](std::int32_t t) {
        const auto& across = neighbours[static_cast<std::size_t>(t)];
        return std::find(across.begin(), across.end(), Model::Mesh::noNeighbour) == across.end();
    });
}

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

Model::Model(const OBJFile::Object& object) {
    for (const OBJFile::Face& face : object.faces) {
        CheckFace(face, object);
    }

    // Faces go to the mesh of their material whatever their order in the file.
    std::unordered_map<const Material*, int> meshOfMaterial;
    std::vector<std::vector<const OBJFile::Face*>> facesOfMesh;
    std::vector<std::size_t> trianglesOfMesh;
    for (const OBJFile::Face& face : object.faces) {
        auto [found, isNew] =
            meshOfMaterial.try_emplace(face.material, static_cast<int>(meshes.size()));
        if (isNew) {
            const ModelMaterial* meshMaterial = nullptr;
            if (face.material != nullptr) {
                materials.push_back(std::make_unique<ModelMaterial>(*face.material));
                meshMaterial = materials.back().get();
            }
            Mesh& mesh = meshes.emplace_back();
            mesh.material = meshMaterial;
            mesh.modelName = object.name;
            facesOfMesh.emplace_back();
            trianglesOfMesh.push_back(0);
        }
        facesOfMesh[found->second].push_back(&face);
        trianglesOfMesh[found->second] += TriangleCount(face);
    }

    MeshBuilder builder(object);
    for (std::size_t m = 0; m < meshes.size(); ++m) {
        meshes[m].triangles.reserve(trianglesOfMesh[m]);
        builder.Build(static_cast<int>(m), facesOfMesh[m], meshes[m]);
        meshes[m].orderKey = MeshOrderKey(meshes[m]);
        meshes[m].FitBounds();
        const std::vector<std::uint32_t> welded = WeldedVertices(meshes[m].vertices);
        meshes[m].LinkNeighbours(welded);
        meshes[m].FitPieces(welded);
        // Where meshes meet at a material boundary, their borders must stay where they are.
        meshes[m].versions = SimplifiedVersions(meshes[m], meshes.size() > 1);
    }
}

void Model::Mesh::FitPieces(const std::vector<std::uint32_t>& welded) {
    pieces.clear();
    if (neighbours.size() != triangles.size()) {
        return;
    }
    // Checking convexity takes every corner of a part against each of its triangles' planes:
    // parts beyond what is left of this go without a piece rather than slow down loading.
    constexpr double largestCheck = 4e6;
    double checksLeft = largestCheck;
    const ConnectedParts parts(neighbours);
    for (std::size_t k = 0; k < parts.Count(); ++k) {
        const std::span<const std::int32_t> part = parts.Part(k);
        if (!IsClosed(part, neighbours)) {
            continue;
        }
        const std::vector<Position> corners = DistinctCorners(*this, part, welded);
        const double checks =
            static_cast<double>(part.size()) * static_cast<double>(corners.size());
        if (checks > checksLeft) {
            continue;
        }
        checksLeft -= checks;
        if (BoundsConvexSolid(*this, part, corners)) {
            pieces.push_back(SpreadCorners(corners));
        }
    }
}

void Model::Mesh::LinkNeighbours(const std::vector<std::uint32_t>& welded) {
    // The triangles on each undirected edge, by the positions of its two ends: linked only
    // where there are exactly two.
    struct Sides {
        int count = 0;
        std::int32_t triangle[2]{};
        int edge[2]{};
    };
    std::unordered_map<std::uint64_t, Sides> edges;
    edges.reserve(triangles.size() * 3);
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t a = welded[static_cast<std::size_t>(triangles[t].indices[e])];
            const std::uint32_t b =
                welded[static_cast<std::size_t>(triangles[t].indices[(e + 1) % 3])];
            Sides& sides = edges[std::uint64_t{std::min(a, b)} << 32 | std::max(a, b)];
            if (sides.count < 2) {
                sides.triangle[sides.count] = static_cast<std::int32_t>(t);
                sides.edge[sides.count] = e;
            }
            ++sides.count;
        }
    }
    neighbours.assign(triangles.size(), {noNeighbour, noNeighbour, noNeighbour});
    for (const auto& [key, sides] : edges) {
        if (sides.count == 2) {
            neighbours[static_cast<std::size_t>(sides.triangle[0])][sides.edge[0]] =
                sides.triangle[1];
            neighbours[static_cast<std::size_t>(sides.triangle[1])][sides.edge[1]] =
                sides.triangle[0];
        }
    }
}

void Model::Mesh::FitBounds() {
    if (vertices.empty()) {
        return;
    }
    low = high = vertices.front();
    for (const Position& vertex : vertices) {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], vertex[axis]);
            high[axis] = std::max(high[axis], vertex[axis]);
        }
    }
}

std::uint64_t Model::NewMeshSerial() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

AxisBox Model::Bounds() const {
    AxisBox bounds;
    for (const Mesh& mesh : meshes) {
        if (mesh.HasBounds()) {
            bounds.Join(AxisBox{mesh.low, mesh.high});
        }
    }
    return bounds;
}

std::size_t Model::MemoryUsed() const {
    std::size_t bytes = sizeof(Model) + meshes.capacity() * sizeof(Mesh) +
                        materials.capacity() * sizeof(materials[0]) +
                        materials.size() * sizeof(ModelMaterial);
    for (const Mesh& mesh : meshes) {
        bytes += mesh.modelName.capacity() + mesh.vertices.capacity() * sizeof(Position) +
                 mesh.triangles.capacity() * sizeof(Triangle) +
                 mesh.neighbours.capacity() * sizeof(mesh.neighbours[0]) +
                 mesh.pieces.capacity() * sizeof(SolidPiece) + VersionsMemoryUsed(mesh.versions);
    }
    return bytes;
}
