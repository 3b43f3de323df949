/*
 * Completes meshes that arrive with only their vertices and triangles. For each mesh the
 * constructor sets a digest, a box, edge links, solid pieces and coarser versions, in an order
 * where later steps read what earlier ones stored. One table of welded vertices is made per mesh
 * and serves both the links and the pieces. The remaining functions hand out mesh serials and sum
 * up the finished meshes as a joint box and a byte count.
 */
#include "models/Model.h"

#include "foundation/Fnv1a.h"
#include "models/MeshSimplification.h"
#include "models/MeshTopology.h"
#include "models/SolidPieces.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// Orders draw items by mesh alike in every run: a 61-bit digest of the material's key and the
// geometry.
std::uint64_t MeshOrderKey(const Model::Mesh& mesh) {
    constexpr int keyBits = 61;
    Fnv1a digest;
    digest.AddValue(mesh.material != nullptr ? mesh.material->orderKey : 0);
    digest.Add(mesh.vertices.data(), mesh.vertices.size() * sizeof(Model::Position));
    // Indices and normals go in separately, not as whole triangles, so the flag and any padding
    // bytes behind it cannot change the digest.
    for (const Model::Triangle& triangle : mesh.triangles) {
        digest.AddValue(triangle.indices);
        digest.AddValue(triangle.normals);
    }
    // The shift is 64 - 61 = 3, so the low three bits drop out and the key stays below 2^61.
    return digest.Value() >> (64 - keyBits);
}

}  // namespace

Model::Model(std::vector<Mesh> builtMeshes,
             std::vector<std::unique_ptr<ModelMaterial>> ownedMaterials)
    : meshes(std::move(builtMeshes)), materials(std::move(ownedMaterials)) {
    for (Mesh& mesh : meshes) {
        mesh.orderKey = MeshOrderKey(mesh);
        mesh.FitBounds();
        const std::vector<std::uint32_t> welded = MeshTopology::WeldedVertices(mesh.vertices);
        // Links come before pieces, because FitPieces groups the triangles by `neighbours`.
        mesh.LinkNeighbours(welded);
        mesh.FitPieces(welded);
        // Where meshes meet at a material boundary, their borders must stay where they are.
        mesh.versions = SimplifiedVersions(mesh, meshes.size() > 1);
    }
}

void Model::Mesh::LinkNeighbours(const std::vector<std::uint32_t>& welded) {
    neighbours = MeshTopology::LinkedNeighbours(triangles, welded);
}

void Model::Mesh::FitPieces(const std::vector<std::uint32_t>& welded) {
    pieces = SolidPieces::Fit(*this, welded);
}

void Model::Mesh::FitBounds() {
    if (vertices.empty()) {
        return;
    }
    // Starting from a real vertex discards the default box. Vertices at x = 5 and 7 would
    // otherwise keep the default low of 1 instead of getting 5.
    low = high = vertices.front();
    for (const Position& vertex : vertices) {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], vertex[axis]);
            high[axis] = std::max(high[axis], vertex[axis]);
        }
    }
}

std::uint64_t Model::NewMeshSerial() {
    // Atomic because models may be built on several threads at once. The increment comes first, so
    // the first serial is 1.
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

AxisBox Model::Bounds() const {
    AxisBox bounds;
    for (const Mesh& mesh : meshes) {
        // An unknown box holds placeholder numbers, not coordinates, so it must not be joined.
        if (mesh.HasBounds()) {
            bounds.Join(AxisBox{mesh.low, mesh.high});
        }
    }
    return bounds;
}

std::size_t Model::MemoryUsed() const {
    // Capacities are counted, since a vector holds its spare room too. The materials add both
    // their pointers and the separately allocated objects behind them.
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
