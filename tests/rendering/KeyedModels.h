#pragma once

#include <cstdint>

#include "models/Model.h"

// Materials and meshes that a frame only orders by their keys.
inline ModelMaterial KeyedMaterial(std::uint64_t key) {
    ModelMaterial material;
    material.orderKey = key;
    return material;
}

inline Model::Mesh KeyedMesh(std::uint64_t key) {
    Model::Mesh mesh;
    mesh.orderKey = key;
    return mesh;
}
