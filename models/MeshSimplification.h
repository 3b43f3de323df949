#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "models/Model.h"

// The simplified versions of a mesh, built with the model on its creation worker: a short chain
// of ever fewer triangles, each about `largestError` (relative to the mesh's extent) away from
// the mesh at most, in vertex-cache order. Each version takes its own step's share of the mesh's
// triangles, or stops short where the error would exceed the bound; the chain ends at the first
// version that would not take away a fair part of the triangles of the one before it.
//
// A mesh whose corners have normals that vary across its surface is simplified over its drawn
// corners: where a position carries several normals (a crease) the simplifier keeps the seam,
// and every version draws the mesh's own corners. A faceted mesh, each triangle with one normal
// at all its corners, is simplified over its positions, and its versions add corners with the
// face normals of their own triangles, so it stays faceted.
struct MeshSimplification {
    // Meshes of fewer triangles keep only themselves: they cost little to draw.
    static constexpr std::size_t fewestTriangles = 1000;
    // The share of the mesh's triangles each version aims at, finest first.
    static constexpr std::array<double, 3> steps{0.5, 0.1, 0.01};
    static constexpr float largestError = 0.025f;
    // The simplifier's error is an estimate, from the distances to the planes of the triangles
    // around each vertex it moves; the surfaces themselves were found up to 1.6 times that far
    // apart. A version's error is the estimate times this margin.
    static constexpr float errorMargin = 2.0f;
    // A version keeping more than this share of the triangles of the one before it is dropped,
    // and the chain ends there.
    static constexpr double leastFall = 0.8;
};

// The versions of `mesh`. With `lockBorders`, vertices on the mesh's open edges stay where they
// are, so that meshes meeting at such edges (one per material) meet without gaps in every pair of
// versions.
std::vector<Model::Version> SimplifiedVersions(const Model::Mesh& mesh, bool lockBorders);

// Bytes the versions hold.
std::size_t VersionsMemoryUsed(const std::vector<Model::Version>& versions);
