#pragma once

#include <cstdint>

#include "math/Matrix.h"
#include "models/Model.h"

// Which version of a mesh a placed item draws (Model::Version): the coarsest whose error, seen
// from the eye where the mesh comes nearest, spans less than `largestErrorPixels`, so that the
// picture is the mesh's own to within that. Version 0 is the mesh itself, version k its
// versions[k - 1].
struct MeshVersionChoice {
    static constexpr float largestErrorPixels = 0.5f;
};

// The pixels that a length of one eye unit across the view spans at a distance of one eye unit,
// for a perspective projection drawn at width by height pixels.
float FocalPixels(const Matrix4& projection, int width, int height);

// The version to draw `mesh` with at `modelView` where a unit at unit distance spans
// `focalPixels`; 0 (the mesh itself) when that is 0, as for frames that choose no versions.
std::uint8_t ChooseMeshVersion(const Model::Mesh& mesh, const Matrix4& modelView,
                               float focalPixels);
