#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "models/Model.h"

// How a mesh's triangles hang together: which corners are one place, which triangles meet at
// an edge, and the connected parts they form.
namespace MeshTopology {

using Neighbours = std::vector<std::array<std::int32_t, 3>>;

// For each vertex, the first vertex at the same position: files often repeat a corner once per
// face, and triangles that meet at equal positions meet on screen as if they shared it.
std::vector<std::uint32_t> WeldedVertices(const std::vector<Model::Position>& vertices);

// For each triangle and each of its edges (corner k to corner k + 1), the triangle on the
// other side, or Model::Mesh::noNeighbour where the edge borders no other triangle or more
// than one. Edges are told by the welded positions of their ends.
Neighbours LinkedNeighbours(const std::vector<Model::Triangle>& triangles,
                            const std::vector<std::uint32_t>& welded);

// The triangles of a mesh grouped by the connected parts they form, joined through their
// neighbours: part k is triangles[starts[k]] to triangles[starts[k + 1] - 1].
struct ConnectedParts {
    std::vector<std::int32_t> triangles;
    std::vector<std::size_t> starts{0};

    explicit ConnectedParts(const Neighbours& neighbours);

    std::size_t Count() const { return starts.size() - 1; }
    std::span<const std::int32_t> Part(std::size_t k) const {
        return std::span(triangles).subspan(starts[k], starts[k + 1] - starts[k]);
    }
};

// Whether every edge of a part's triangles borders exactly one other triangle.
bool IsClosed(std::span<const std::int32_t> part, const Neighbours& neighbours);

}  // namespace MeshTopology
