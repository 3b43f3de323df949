#pragma once

#include <memory>
#include <vector>

#include "models/Model.h"
#include "models/ModelFromObjFactory.h"
#include "models/OBJFile.h"

// A model of unit squares in the z = 0 plane facing +z, one per entry of `materials` (null
// entries give faces without a material), the square of entry i spanning x from i to i + 1
// and y from 0 to 1, scaled by `size`.
inline std::unique_ptr<Model> SquareModel(const std::vector<const Material*>& materials,
                                          float size = 1.0f) {
    OBJFile::Object object;
    object.name = "squares";
    object.normals.push_back({0.0f, 0.0f, 1.0f});
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const float left = static_cast<float>(i) * size;
        const float right = left + size;
        const auto first = static_cast<std::int32_t>(object.vertices.size());
        object.vertices.push_back({left, 0.0f, 0.0f});
        object.vertices.push_back({right, 0.0f, 0.0f});
        object.vertices.push_back({right, size, 0.0f});
        object.vertices.push_back({left, size, 0.0f});
        OBJFile::Face face;
        face.vertexCount = 4;
        face.vertexIndex = {first, first + 1, first + 2, first + 3};
        face.normalIndex = {0, 0, 0, 0};
        face.material = materials[i];
        object.faces.push_back(face);
    }
    return std::make_unique<Model>(ModelFromObjFactory::ModelOf(object));
}

// A rectangle in the z = 0 plane facing the viewer, in normalized device units under the
// tests' projection.
inline Model::Mesh Rectangle(float left, float bottom, float right, float top,
                             const ModelMaterial* material) {
    Model::Mesh mesh;
    mesh.material = material;
    mesh.vertices = {
        {left, bottom, 0.0f}, {right, bottom, 0.0f}, {right, top, 0.0f}, {left, top, 0.0f}};
    Model::Triangle triangle;
    triangle.normals = {{{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}}};
    triangle.hasNormals = true;
    triangle.indices = {0, 1, 2};
    mesh.triangles.push_back(triangle);
    triangle.indices = {0, 2, 3};
    mesh.triangles.push_back(triangle);
    return mesh;
}
