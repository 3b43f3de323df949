/*
 * Translates placements between three forms: box vertices, a 4x4 matrix and a rotation with
 * translation and uniform scale. PlacementMatrix reads the matrix from four vertices, Corners
 * produces all eight from a matrix, and TransformOf accepts a matrix only if its box is nearly a
 * cube. The vertex numbering is shared by the index constants, UnitCorners and Faces, so a change
 * to one has to be made in all.
 */
#include "world/PlacementBox.h"

#include "foundation/FloatText.h"

#include <cmath>

namespace PlacementBox {

namespace {

// These indices match UnitCorners: entry 2 is (0, 0, 0), and entries 1, 3 and 6 are the unit steps
// along x, y and z.
constexpr std::size_t OriginVertex = 2;
constexpr std::array<std::size_t, 3> EdgeVertices = {1, 3, 6};

// Corners of the unit cube in vertex order: the z = 0 face, then the z = 1 face above it.
constexpr std::array<std::array<float, 3>, CornerCount> UnitCorners = {{
    {1, 1, 0},
    {1, 0, 0},
    {0, 0, 0},
    {0, 1, 0},
    {1, 1, 1},
    {1, 0, 1},
    {0, 0, 1},
    {0, 1, 1},
}};

// Numbers in text files made by modelling programs often carry six decimals; a box rounded
// that way still reads as the cube it was, while a visible shear or stretch does not.
constexpr double Tolerance = 1e-3;

using Vec = std::array<double, 3>;

double Dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

std::string Number(double value) {
    return FloatText(static_cast<float>(value));
}

// The unit quaternion (x, y, z, w) of a rotation matrix given by its columns, with w >= 0.
std::array<double, 4> QuaternionOf(const std::array<Vec, 3>& column) {
    // The matrix is stored by columns, so the accessor swaps its arguments to allow the usual row,
    // column notation.
    auto r = [&column](int row, int col) { return column[col][row]; };
    const double trace = r(0, 0) + r(1, 1) + r(2, 2);
    std::array<double, 4> q;
    // The largest of the four candidates divides the others, which keeps the result accurate.
    if (trace > 0) {
        // For a rotation the trace is 4w² - 1, so this is 4w: the identity has trace 3 and gives
        // 4, hence w = 1. The other branches do the same for x, y and z; a half turn about x has
        // trace -1 and yields x = 1.
        const double w4 = 2.0 * std::sqrt(1.0 + trace);
        q = {(r(2, 1) - r(1, 2)) / w4, (r(0, 2) - r(2, 0)) / w4, (r(1, 0) - r(0, 1)) / w4,
             w4 / 4.0};
    } else if (r(0, 0) >= r(1, 1) && r(0, 0) >= r(2, 2)) {
        const double x4 = 2.0 * std::sqrt(1.0 + r(0, 0) - r(1, 1) - r(2, 2));
        q = {x4 / 4.0, (r(0, 1) + r(1, 0)) / x4, (r(0, 2) + r(2, 0)) / x4,
             (r(2, 1) - r(1, 2)) / x4};
    } else if (r(1, 1) >= r(2, 2)) {
        const double y4 = 2.0 * std::sqrt(1.0 + r(1, 1) - r(0, 0) - r(2, 2));
        q = {(r(0, 1) + r(1, 0)) / y4, y4 / 4.0, (r(1, 2) + r(2, 1)) / y4,
             (r(0, 2) - r(2, 0)) / y4};
    } else {
        const double z4 = 2.0 * std::sqrt(1.0 + r(2, 2) - r(0, 0) - r(1, 1));
        q = {(r(0, 2) + r(2, 0)) / z4, (r(1, 2) + r(2, 1)) / z4, z4 / 4.0,
             (r(1, 0) - r(0, 1)) / z4};
    }
    // The input is a rotation only to within the tolerance, so the result is brought back to unit
    // length.
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // A quaternion and its negative describe the same rotation; the sign picks the one with w >=
    // 0.
    const double sign = q[3] < 0 ? -1.0 : 1.0;
    for (double& component : q) {
        component *= sign / length;
    }
    return q;
}

}  // namespace

const std::array<std::array<int, 4>, 6> Faces = {{
    {0, 1, 2, 3},  // z = 0
    {4, 7, 6, 5},  // z = 1
    {1, 0, 4, 5},  // x = 1
    {2, 6, 7, 3},  // x = 0
    {2, 1, 5, 6},  // y = 0
    {3, 7, 4, 0},  // y = 1
}};

// Elements are stored by columns, at 4 * column + row, and the identity supplies the last row.
// With vertex 2 at (5, 0, 0) and vertex 1 at (7, 0, 0), the first column is (2, 0, 0) and element
// 12 is 5. Vertices 0, 4, 5 and 7 are not read.
Matrix4 PlacementMatrix(const std::vector<Point>& vertices) {
    const Point& origin = vertices[OriginVertex];
    Matrix4 matrix = Matrix4::Identity();
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            matrix[4 * column + row] = vertices[EdgeVertices[column]][row] - origin[row];
        }
    }
    for (int row = 0; row < 3; ++row) {
        matrix[12 + row] = origin[row];
    }
    return matrix;
}

std::array<Point, CornerCount> Corners(const Matrix4& placement) {
    std::array<Point, CornerCount> corners;
    for (std::size_t i = 0; i < CornerCount; ++i) {
        // The fourth component 1 makes the translation column count.
        const Vector4 corner =
            placement * Vector4{UnitCorners[i][0], UnitCorners[i][1], UnitCorners[i][2], 1.0f};
        corners[i] = {corner.x, corner.y, corner.z};
    }
    return corners;
}

// Checks for usable size, equal edges and right angles in that order, and the first check that
// fails supplies the problem text. Only then is the matrix split into scale, rotation and
// translation.
ReadBack TransformOf(const Matrix4& placement) {
    std::array<Vec, 3> edge;
    std::array<double, 3> length;
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            edge[column][row] = placement[4 * column + row];
        }
        length[column] = std::sqrt(Dot(edge[column], edge[column]));
    }
    const double size = (length[0] + length[1] + length[2]) / 3.0;
    // Written as a negation so that NaN is refused along with zero; the second test refuses
    // infinity.
    if (!(size > 0.0) || !std::isfinite(size)) {
        return {std::nullopt, "its edges have no usable length"};
    }
    for (double edgeLength : length) {
        // The limit is relative to the mean length: at a mean of 2, each edge may differ from it
        // by 0.002.
        if (std::abs(edgeLength - size) > Tolerance * size) {
            return {std::nullopt, "its edges are " + Number(length[0]) + ", " + Number(length[1]) +
                                      " and " + Number(length[2]) + " long, not of one length"};
        }
    }
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3;
        // The dot product over both lengths is the cosine of the angle, so this bounds the cosine
        // by 0.001 whatever the box's size.
        if (std::abs(Dot(edge[a], edge[b])) > Tolerance * length[a] * length[b]) {
            return {std::nullopt, "its edges are not at right angles"};
        }
    }
    // A negative triple product means a mirrored box. Dividing all three columns by a negative
    // scale undoes the mirroring and leaves a true rotation: edges (-2, 0, 0), (0, 2, 0), (0, 0,
    // 2) give scale -2 and a half turn about x.
    const double scale = Dot(edge[0], Cross(edge[1], edge[2])) < 0 ? -size : size;
    std::array<Vec, 3> rotation;
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            rotation[column][row] = edge[column][row] / scale;
        }
    }
    const std::array<double, 4> q = QuaternionOf(rotation);
    Transform transform;
    for (int i = 0; i < 4; ++i) {
        transform.rotation[i] = static_cast<float>(q[i]);
    }
    for (int row = 0; row < 3; ++row) {
        // The translation is the centre of the box, not its origin vertex: an origin of (5, 0, 0)
        // with edges of 2 along the axes gives (6, 1, 1).
        transform.translation[row] = static_cast<float>(
            placement[12 + row] + 0.5 * (edge[0][row] + edge[1][row] + edge[2][row]));
    }
    transform.scale = static_cast<float>(scale);
    return {transform, ""};
}

}  // namespace PlacementBox
