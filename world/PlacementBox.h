#pragma once

#include "math/Matrix.h"
#include "world/Transform.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The box an object of a production OBJ file draws to place one child: the child's unit cube
// mapped into its parent. Four vertices carry the placement: vertex 2 is where the child's
// origin goes, vertices 1, 3 and 6 are the far ends of its x, y and z edges. The box written
// here has eight corners so that modelling programs show a cube; 0 to 3 lie on the child's
// z = 0 face and 4 to 7 above them at z = 1.
namespace PlacementBox {

using Point = std::array<float, 3>;

// Fewer vertices leave a placement corner undefined.
constexpr std::size_t RequiredVertices = 7;
constexpr std::size_t CornerCount = 8;

// The box's six faces as corner indices, counter-clockwise seen from outside.
extern const std::array<std::array<int, 4>, 6> Faces;

// The matrix that maps the child's unit cube onto the box spanned by the three edges from the
// origin vertex. `vertices` holds at least RequiredVertices points.
Matrix4 PlacementMatrix(const std::vector<Point>& vertices);

// The corners of the child's unit cube under `placement`, in vertex order.
std::array<Point, CornerCount> Corners(const Matrix4& placement);

// A placement read back as a rotation, a translation and a uniform scale: present when the box
// is a cube (edges of one length at right angles, to within the rounding of the numbers in a
// text file), otherwise `problem` says how it is not. A mirrored cube gives a negative scale.
struct ReadBack {
    std::optional<Transform> transform;
    std::string problem;
};
ReadBack TransformOf(const Matrix4& placement);

}  // namespace PlacementBox
