/*
 * Turns a mesh's triangle corners into a vertex list and an index list. Each corner is looked up
 * in a hash map by vertex index and normal, and only a new combination adds a vertex, so vertices
 * stand in order of first use. CornersInRange screens each triangle before its vertices are read.
 */
#include "models/IndexedMesh.h"

#include <bit>
#include <unordered_map>

namespace {

// A corner's vertex index and the bits of its normal: corners equal in both are one vertex.
struct CornerKey {
    std::int32_t vertex;
    // Comparing bits keeps equality in step with the hash: 0 and -0 stay distinct, and a NaN
    // equals itself.
    std::array<std::uint32_t, 3> normal;

    bool operator==(const CornerKey&) const = default;
};

struct CornerHash {
    std::size_t operator()(const CornerKey& key) const {
        std::uint64_t hash = static_cast<std::uint32_t>(key.vertex);
        for (std::uint32_t bits : key.normal) {
            hash = (hash ^ bits) * 0x100000001B3ull;
        }
        return static_cast<std::size_t>(hash ^ (hash >> 29));
    }
};

}  // namespace

bool CornersInRange(const Model::Mesh& mesh, const Model::Triangle& triangle) {
    for (std::int32_t index : triangle.indices) {
        if (index < 0 || static_cast<std::size_t>(index) >= mesh.vertices.size()) {
            return false;
        }
    }
    return true;
}

IndexedMesh IndexCorners(const Model::Mesh& mesh) {
    IndexedMesh indexed;
    indexed.indices.reserve(mesh.triangles.size() * 3);
    std::unordered_map<CornerKey, std::uint32_t, CornerHash> known;
    for (const Model::Triangle& triangle : mesh.triangles) {
        if (!CornersInRange(mesh, triangle)) {
            continue;
        }
        for (int corner = 0; corner < 3; ++corner) {
            const Model::Normal& normal = triangle.normals[corner];
            const CornerKey key{
                triangle.indices[corner],
                {std::bit_cast<std::uint32_t>(normal[0]), std::bit_cast<std::uint32_t>(normal[1]),
                 std::bit_cast<std::uint32_t>(normal[2])}};
            // The size before the push is the new vertex's index; a known key keeps its old one.
            // Two triangles sharing an edge with equal normals give 4 vertices and 6 indices.
            const auto [entry, added] =
                known.try_emplace(key, static_cast<std::uint32_t>(indexed.vertices.size()));
            if (added) {
                indexed.vertices.push_back({mesh.vertices[key.vertex], normal});
            }
            indexed.indices.push_back(entry->second);
        }
    }
    return indexed;
}
