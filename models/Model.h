#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/AxisBox.h"
#include "models/ModelMaterial.h"

// The drawable form of an OBJ object: triangle meshes grouped by material, with a normal for
// every triangle corner. Built once on a creation worker (from an OBJ file by
// ModelFromObjFactory), then only read (by the drawing code).
class Model {
public:
    using Position = std::array<float, 3>;
    using Normal = std::array<float, 3>;

    // A triangle corner as it is drawn.
    struct Corner {
        Position position;
        Normal normal;
    };

    struct Triangle {
        std::array<std::int32_t, 3> indices{};  // into the mesh's vertices
        std::array<Normal, 3> normals{};        // one per corner
        bool hasNormals = false;                // always true once the model is built
    };

    // A convex solid given by the corners that span it: all of a part's distinct corners, or a
    // well spread choice of them where it has more than a piece holds.
    struct SolidPiece {
        static constexpr int maxCorners = 24;
        std::array<Position, maxCorners> corners{};
        int cornerCount = 0;
    };

    // A coarser form of a mesh, drawn in its place where the difference is too small to see
    // (models/MeshSimplification.h). Its corners are the mesh's, as IndexCorners
    // (models/IndexedMesh.h) lists them, followed by those that the mesh's versions up to and
    // including this one add: all versions and the mesh itself draw from one list of corners.
    struct Version {
        // Corners with normals of their own, for triangles the simplification made anew.
        std::vector<Corner> addedCorners;
        std::vector<std::uint32_t> indices;  // three per triangle
        // How far the version's surface may lie from the mesh's, in the mesh's units.
        float error = 0.0f;

        std::size_t TriangleCount() const { return indices.size() / 3; }
    };

    struct Mesh {
        const ModelMaterial* material = nullptr;  // owned by the model; null: drawing defaults
        // The OBJ object the model was made of, which names the mesh in exported files.
        std::string modelName;
        std::vector<Position> vertices;   // each OBJ vertex once, in order of first use
        std::vector<Triangle> triangles;  // in face order
        // Tells this mesh from any earlier one at the same address, so a renderer never draws
        // it with geometry it compiled for a mesh that is gone.
        std::uint64_t serial = NewMeshSerial();
        // Orders draw items by mesh alike in every run, as addresses would not: a 61-bit
        // digest of the material's key and the geometry, set when the model is built.
        std::uint64_t orderKey = 0;
        // The smallest box around the vertices, which tells the frame thread where on screen the
        // mesh can be. A box with `low` above `high` (as left by default) is unknown: whatever
        // reads it must assume the mesh may be anywhere.
        Position low{1.0f, 1.0f, 1.0f};
        Position high{0.0f, 0.0f, 0.0f};

        bool HasBounds() const {
            return low[0] <= high[0] && low[1] <= high[1] && low[2] <= high[2];
        }
        // Sets the box from the vertices; a mesh without vertices keeps it unknown.
        void FitBounds();

        // For each triangle, and each of its edges (corner k to corner k + 1), the triangle on
        // the other side of the edge, or noNeighbour where the edge borders no other triangle
        // or more than one. Triangles that share an edge meet without a gap on screen, which
        // the frame thread relies on when it asks what they cover together. Empty unless set.
        static constexpr std::int32_t noNeighbour = -1;
        std::vector<std::array<std::int32_t, 3>> neighbours;
        // `welded` gives, for each vertex, the first vertex at the same position.
        void LinkNeighbours(const std::vector<std::uint32_t>& welded);

        // Convex solids inside the solid the mesh encloses, one for each connected part of the
        // mesh (triangles joined through `neighbours`) that is closed, convex and faces
        // outwards; none for any other part. Wherever a piece is seen, the part's front faces
        // cover it at least as near: the frame thread draws the outlines of a few pieces in
        // place of a mesh of many triangles to learn what the mesh hides.
        std::vector<SolidPiece> pieces;
        // Sets the pieces from the vertices, triangles and neighbours (set first); `welded` as
        // for LinkNeighbours.
        void FitPieces(const std::vector<std::uint32_t>& welded);

        // Versions of fewer triangles each, finest first; none for a mesh of few triangles.
        std::vector<Version> versions;
    };

    // A number no mesh of this process had before.
    static std::uint64_t NewMeshSerial();

    // Takes the meshes with their vertices and triangles, whose materials point into
    // `materials`, and sets the rest of each: its order key, bounds, neighbours and pieces.
    Model(std::vector<Mesh> meshes, std::vector<std::unique_ptr<ModelMaterial>> materials);
    // Moving keeps every mesh and material where it is, so the meshes' materials stay valid.
    Model(Model&&) noexcept = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // One mesh per distinct material, in order of first use by a face.
    const std::vector<Mesh>& Meshes() const { return meshes; }
    // The materials of the meshes that have one, in mesh order.
    const std::vector<std::unique_ptr<ModelMaterial>>& Materials() const { return materials; }

    // The box around every mesh's vertices: all the model draws lies in it. Empty for a model
    // without vertices.
    AxisBox Bounds() const;

    // Bytes held by the model and everything it owns.
    std::size_t MemoryUsed() const;

private:
    std::vector<Mesh> meshes;
    std::vector<std::unique_ptr<ModelMaterial>> materials;
};

// Makes a Model resource from an OBJ file (models/ModelFromObjFactory.h); creating a
// ResourceHandle<Model> needs that header.
class ModelFromObjFactory;
template <class T>
struct ResourceFactoryOf;
template <>
struct ResourceFactoryOf<Model> {
    using Type = ModelFromObjFactory;
};
