/*
 * Works out how a mesh's triangles hang together. WeldedVertices gives vertices at one position a
 * common index, LinkedNeighbours uses those to link triangles across shared edges, and
 * ConnectedParts and IsClosed work on the links alone. Vertex indices are used unchecked, so
 * triangles must name existing vertices before they are linked.
 */
#include "models/MeshTopology.h"

#include <algorithm>
#include <bit>
#include <unordered_map>
#include <utility>

namespace MeshTopology {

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
    // Sorts by position bits and then by index, so equal positions become neighbours with the
    // lowest index first.
    std::sort(byPosition.begin(), byPosition.end());
    std::vector<std::uint32_t> welded(vertices.size());
    for (std::size_t k = 0; k < byPosition.size(); ++k) {
        const bool same = k > 0 && byPosition[k].first == byPosition[k - 1].first;
        // Copying the predecessor's result passes the lowest index along a run: vertices 2, 5 and
        // 9 at one place all get 2.
        welded[byPosition[k].second] =
            same ? welded[byPosition[k - 1].second] : byPosition[k].second;
    }
    return welded;
}

Neighbours LinkedNeighbours(const std::vector<Model::Triangle>& triangles,
                            const std::vector<std::uint32_t>& welded) {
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
            // Smaller index in the high half, so both directions of an edge meet in one entry: 3
            // to 7 and 7 to 3 share a key.
            Sides& sides = edges[std::uint64_t{std::min(a, b)} << 32 | std::max(a, b)];
            if (sides.count < 2) {
                sides.triangle[sides.count] = static_cast<std::int32_t>(t);
                sides.edge[sides.count] = e;
            }
            // Counts past two although only two sides are stored, so that an edge with three or
            // more triangles can be told apart and left unlinked.
            ++sides.count;
        }
    }
    constexpr std::int32_t none = Model::Mesh::noNeighbour;
    Neighbours neighbours(triangles.size(), {none, none, none});
    for (const auto& [key, sides] : edges) {
        if (sides.count == 2) {
            // Slot e of a triangle belongs to the edge from corner e to corner (e + 1) % 3.
            neighbours[static_cast<std::size_t>(sides.triangle[0])][sides.edge[0]] =
                sides.triangle[1];
            neighbours[static_cast<std::size_t>(sides.triangle[1])][sides.edge[1]] =
                sides.triangle[0];
        }
    }
    return neighbours;
}

ConnectedParts::ConnectedParts(const Neighbours& neighbours) {
    triangles.reserve(neighbours.size());
    std::vector<bool> reached(neighbours.size(), false);
    for (std::size_t seed = 0; seed < neighbours.size(); ++seed) {
        if (reached[seed]) {
            continue;
        }
        reached[seed] = true;
        triangles.push_back(static_cast<std::int32_t>(seed));
        // The list serves as output and queue at once: triangles appended below are visited by
        // this same loop, which ends when the part has no unvisited neighbours. starts.back() is
        // where the part begins, so starts must already hold an entry before the first seed.
        for (std::size_t next = starts.back(); next < triangles.size(); ++next) {
            for (const std::int32_t other : neighbours[static_cast<std::size_t>(triangles[next])]) {
                if (other != Model::Mesh::noNeighbour &&
                    !reached[static_cast<std::size_t>(other)]) {
                    // Marked when queued, not when visited, so a triangle reached from two sides
                    // is listed once.
                    reached[static_cast<std::size_t>(other)] = true;
                    triangles.push_back(other);
                }
            }
        }
        starts.push_back(triangles.size());
    }
}

// An edge shared by three or more triangles has no link and so counts as open. An empty part is
// closed.
bool IsClosed(std::span<const std::int32_t> part, const Neighbours& neighbours) {
    return std::all_of(part.begin(), part.end(), [&](std::int32_t t) {
        const auto& across = neighbours[static_cast<std::size_t>(t)];
        return std::find(across.begin(), across.end(), Model::Mesh::noNeighbour) == across.end();
    });
}

}  // namespace MeshTopology
