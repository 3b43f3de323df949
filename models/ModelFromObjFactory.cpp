/*
 * Turns the first object of a parsed OBJ file into a model. All faces are checked first, because
 * the later steps index without checks. The faces are then sorted into one list per material, and
 * a builder goes through the lists one mesh at a time, renumbering the vertices and cutting quads
 * into triangles. Materials are copied, so the model does not depend on the parsed file once it is
 * built.
 */
#include "models/ModelFromObjFactory.h"

#include "foundation/Exceptions.h"

#include <cmath>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// Corners of the triangles a face is split into; a quad keeps its winding in both halves.
constexpr std::array<std::array<int, 3>, 2> triangleCorners{{{0, 1, 2}, {3, 0, 2}}};
constexpr int quadCorners = 4;

// What a triangle without area gets: it covers no pixel, but the renderer still wants a unit
// normal rather than the NaN that normalising a zero vector would give.
constexpr Model::Normal degenerateNormal{0.0f, 0.0f, 1.0f};

// Used both to reserve room and to split faces, so the two agree. The parser refuses faces with
// other than three or four corners.
int TriangleCount(const OBJFile::Face& face) {
    return face.vertexCount == quadCorners ? 2 : 1;
}

// Takes the parser's 0-based index, where -1 stands for an absent one. With 8 vertices, a 9 in the
// file arrives as 8, fails the range test and is reported as vertex 9.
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
    // The file's "-1" arrives as -2. A vertex written as 0 arrives as -1 and is refused without
    // this remark.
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

// The cross product of the edges from p0 to p1 and p0 to p2, so the direction follows the winding.
// Corners (0,0,0), (2,0,0) and (0,3,0) give (0,0,6), scaled to (0,0,1).
Model::Normal FlatNormal(const Model::Position& p0, const Model::Position& p1,
                         const Model::Position& p2) {
    const float ax = p1[0] - p0[0], ay = p1[1] - p0[1], az = p1[2] - p0[2];
    const float bx = p2[0] - p0[0], by = p2[1] - p0[1], bz = p2[2] - p0[2];
    const Model::Normal n{ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const float inverse = 1.0f / length;
    const Model::Normal unit{n[0] * inverse, n[1] * inverse, n[2] * inverse};
    // The negated comparison catches a length of NaN as well as zero. The finite tests catch a
    // cross product that overflowed: infinity times an inverse of 0 is NaN.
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
    // Stamps start at -1, which matches no mesh, as mesh numbers count from 0.
    explicit MeshBuilder(const OBJFile::Object& object)
        : object(object), stamp(object.vertices.size(), -1), meshIndex(object.vertices.size()) {}

    void Build(int meshNumber, const std::vector<const OBJFile::Face*>& faces, Model::Mesh& mesh) {
        for (const OBJFile::Face* face : faces) {
            std::array<std::int32_t, quadCorners> corners{};
            for (int corner = 0; corner < face->vertexCount; ++corner) {
                // All corners are placed before any triangle is made, since MakeTriangle may read
                // their positions from the mesh. For a triangle the fourth entry stays unused.
                corners[corner] = MeshVertex(meshNumber, face->vertexIndex[corner], mesh);
            }
            for (int half = 0; half < TriangleCount(*face); ++half) {
                // A quad a b c d becomes a b c and d a c, which share the edge between a and c.
                mesh.triangles.push_back(MakeTriangle(*face, corners, triangleCorners[half], mesh));
            }
        }
        // The number of distinct vertices is not known ahead, so growth may leave spare room,
        // which Model::MemoryUsed would count.
        mesh.vertices.shrink_to_fit();
    }

private:
    // Gives the vertex's index in this mesh, adding it on first use: OBJ vertices 5, 9, 5 become
    // 0, 1, 0. An old stamp marks the entry as stale, so the tables need no clearing between
    // meshes.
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
        // The file's normals are used only if all three corners have one. The halves of a quad
        // decide separately: if only corner 1 lacks a normal, the first half is flat and the
        // second keeps the file's.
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

    // Held by reference, so the object must outlive the builder.
    const OBJFile::Object& object;
    std::vector<int> stamp;
    // Meaningful only where `stamp` holds the current mesh's number.
    std::vector<std::int32_t> meshIndex;
};

}  // namespace

void ModelFromObjFactory::Create(void* memory, std::istream& in) {
    const OBJFile file(in, manager);
    if (file.Objects().empty()) {
        throw ParseException(file.LineCount(),
                             "The file declares no object (\"o\") to make a model of");
    }
    // Constructs the model in the caller's raw memory. If parsing or a face check throws, no model
    // exists there.
    new (memory) Model(ModelOf(*file.Objects().front()));
}

Model ModelFromObjFactory::ModelOf(const OBJFile::Object& object) {
    for (const OBJFile::Face& face : object.faces) {
        CheckFace(face, object);
    }

    // Faces go to the mesh of their material whatever their order in the file.
    std::vector<Model::Mesh> meshes;
    // Each material has its own allocation, so the meshes' pointers stay valid while this vector
    // grows and when it moves into the model.
    std::vector<std::unique_ptr<ModelMaterial>> materials;
    std::unordered_map<const Material*, int> meshOfMaterial;
    std::vector<std::vector<const OBJFile::Face*>> facesOfMesh;
    std::vector<std::size_t> trianglesOfMesh;
    for (const OBJFile::Face& face : object.faces) {
        // The current mesh count becomes the number of a new mesh. Faces using materials A, B, A
        // go to meshes 0, 1, 0, and faces without a material share the null key and so one mesh.
        auto [found, isNew] =
            meshOfMaterial.try_emplace(face.material, static_cast<int>(meshes.size()));
        if (isNew) {
            const ModelMaterial* meshMaterial = nullptr;
            if (face.material != nullptr) {
                materials.push_back(std::make_unique<ModelMaterial>(*face.material));
                meshMaterial = materials.back().get();
            }
            Model::Mesh& mesh = meshes.emplace_back();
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
        // Ten quads and two triangles reserve 22 places.
        meshes[m].triangles.reserve(trianglesOfMesh[m]);
        builder.Build(static_cast<int>(m), facesOfMesh[m], meshes[m]);
    }
    return Model(std::move(meshes), std::move(materials));
}
