#include "rendering/MeshVersionChoice.h"

#include <algorithm>
#include <cmath>

float FocalPixels(const Matrix4& projection, int width, int height) {
    // Either side's, whichever is larger where pixels are not square.
    return 0.5f * std::max(std::abs(projection[0]) * static_cast<float>(width),
                           std::abs(projection[5]) * static_cast<float>(height));
}

std::uint8_t ChooseMeshVersion(const Model::Mesh& mesh, const Matrix4& modelView,
                               float focalPixels) {
    if (mesh.versions.empty() || !(focalPixels > 0.0f) || !mesh.HasBounds()) {
        return 0;
    }
    // The mesh lies in the sphere around its box; the matrix stretches it by at most its
    // longest column.
    const float* m = modelView.Data();
    float stretch = 0.0f;
    for (int column = 0; column < 3; ++column) {
        const float* c = m + 4 * column;
        stretch = std::max(stretch, std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]));
    }
    float centre[3];
    float halfDiagonal = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        centre[axis] = 0.5f * (mesh.low[axis] + mesh.high[axis]);
        const float half = 0.5f * (mesh.high[axis] - mesh.low[axis]);
        halfDiagonal += half * half;
    }
    const float radius = std::sqrt(halfDiagonal) * stretch;
    // The camera looks along -z: the depth of the sphere's nearest point.
    const float centreZ = m[2] * centre[0] + m[6] * centre[1] + m[10] * centre[2] + m[14];
    const float nearest = -centreZ - radius;
    const auto coarsest = static_cast<std::uint8_t>(mesh.versions.size());
    if (centreZ > radius) {
        // Wholly behind the eye: nothing of it reaches the picture.
        return coarsest;
    }
    if (!(nearest > 0.0f)) {
        return 0;
    }
    // An error e of the mesh spans at most e * stretch * focal / depth pixels.
    const float pixelsPerError = stretch * focalPixels / nearest;
    for (std::uint8_t version = coarsest; version > 0; --version) {
        if (mesh.versions[version - 1].error * pixelsPerError <
            MeshVersionChoice::largestErrorPixels) {
            return version;
        }
    }
    return 0;
}
