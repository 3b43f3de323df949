#pragma once

#include <cstdint>
#include <vector>

#include "models/Model.h"

// Convex solids inside the solid a mesh encloses, for the occlusion culler: the frame thread
// draws the outlines of a few pieces in place of a mesh of many triangles to learn what the
// mesh hides.
namespace SolidPieces {

// One piece for each connected part of the mesh (triangles joined through its `neighbours`)
// that is closed, convex and faces outwards; none for any other part, and none at all for a
// mesh whose neighbours are not set. Wherever a piece is seen, the part's front faces cover it
// at least as near. `welded` gives, for each vertex, the first vertex at the same position.
std::vector<Model::SolidPiece> Fit(const Model::Mesh& mesh,
                                   const std::vector<std::uint32_t>& welded);

}  // namespace SolidPieces
