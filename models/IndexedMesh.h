#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "models/Model.h"

// A mesh's triangle corners as indexed vertices: every distinct pair of position and corner
// normal once, and three indices per triangle in the mesh's triangle order, so each vertex is
// transformed and lit once per drawing however many triangles share it. Taken two at a time
// the indices give the corner stream as line segments. Triangles naming a vertex the mesh
// lacks are left out.
struct IndexedMesh {
    using Vertex = Model::Corner;

    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
};

IndexedMesh IndexCorners(const Model::Mesh& mesh);
// Whether every corner of the triangle names a vertex of the mesh.
bool CornersInRange(const Model::Mesh& mesh, const Model::Triangle& triangle);
