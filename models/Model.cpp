#include "models/Model.h"

#include "foundation/Exceptions.h"
#include "foundation/Fnv1a.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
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
            meshes.emplace_back().material = meshMaterial;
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
        meshes[m].LinkNeighbours();
        meshes[m].FitInnerBox();
    }
}

void Model::Mesh::FitInnerBox() {
    // Checking convexity takes every vertex against every triangle's plane: larger meshes go
    // without a box rather than slow down loading.
    constexpr double largestCheck = 4e6;
    // How far a vertex may lie beyond a plane, and how much the box is kept inside, as shares
    // of the mesh's size: enough for the rounding of the file's numbers.
    constexpr double tolerance = 1e-5;
    constexpr double shrink = 0.999;
    // A box that fills less of the bounds than this (in each direction) stands in for too
    // little of what the mesh hides to be worth it.
    constexpr double leastShare = 0.9;
    const bool closed =
        !triangles.empty() && neighbours.size() == triangles.size() &&
        std::all_of(neighbours.begin(), neighbours.end(), [](const auto& across) {
            return across[0] != noNeighbour && across[1] != noNeighbour && across[2] != noNeighbour;
        });
    if (!closed || !HasBounds() ||
        static_cast<double>(triangles.size()) * static_cast<double>(vertices.size()) >
            largestCheck) {
        return;
    }
    double centre[3], half[3];
    for (int axis = 0; axis < 3; ++axis) {
        centre[axis] = 0.5 * (static_cast<double>(low[axis]) + high[axis]);
        half[axis] = 0.5 * (static_cast<double>(high[axis]) - low[axis]);
    }
    const double size = std::max({half[0], half[1], half[2]});
    if (!(size > 0.0)) {
        return;
    }
    // The largest box of the bounding box's shape about its centre within every plane.
    double share = 1.0;
    for (const Triangle& triangle : triangles) {
        const Position& a = vertices[static_cast<std::size_t>(triangle.indices[0])];
        const Position& b = vertices[static_cast<std::size_t>(triangle.indices[1])];
        const Position& c = vertices[static_cast<std::size_t>(triangle.indices[2])];
        double u[3], v[3];
        for (int axis = 0; axis < 3; ++axis) {
            u[axis] = static_cast<double>(b[axis]) - a[axis];
            v[axis] = static_cast<double>(c[axis]) - a[axis];
        }
        const double normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                  u[0] * v[1] - u[1] * v[0]};
        const double length =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (!(length > 0.0)) {
            continue;
        }
        const auto beyond = [&](const double(&point)[3]) {
            double sum = 0.0;
            for (int axis = 0; axis < 3; ++axis) {
                sum += normal[axis] / length * (point[axis] - a[axis]);
            }
            return sum;
        };
        for (const Position& vertex : vertices) {
            const double point[3] = {vertex[0], vertex[1], vertex[2]};
            if (beyond(point) > tolerance * size) {
                return;
            }
        }
        const double inside = -beyond(centre);
        double reach = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            reach += std::abs(normal[axis] / length) * half[axis];
        }
        if (!(inside > tolerance * size)) {
            return;
        }
        share = std::min(share, inside / reach);
    }
    if (share < leastShare) {
        return;
    }
    share *= shrink;
    for (int axis = 0; axis < 3; ++axis) {
        innerLow[axis] = static_cast<float>(centre[axis] - share * half[axis]);
        innerHigh[axis] = static_cast<float>(centre[axis] + share * half[axis]);
    }
}

void Model::Mesh::LinkNeighbours() {
    // The triangles on each undirected edge, by the positions of its two ends: linked only
    // where there are exactly two.
    const std::vector<std::uint32_t> welded = WeldedVertices(vertices);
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
        bytes += mesh.vertices.capacity() * sizeof(Position) +
                 mesh.triangles.capacity() * sizeof(Triangle) +
                 mesh.neighbours.capacity() * sizeof(mesh.neighbours[0]);
    }
    return bytes;
}
