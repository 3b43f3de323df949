#pragma once

#include <cstddef>
#include <string>

// The inputs of the renderer's scene shaders, in both looks: a mesh vertex's position and
// normal, and what each instance streams: the projection times its model-view matrix, the
// matrix that turns its normals into eye space, and the alpha it blends by. The locations are
// given here once; the shaders' declarations are made from them.
namespace InstanceAttributes {

constexpr unsigned positionAt = 0;
constexpr unsigned normalAt = 1;
// A matrix attribute takes one location per column.
constexpr unsigned modelViewProjectionAt = 2;
constexpr unsigned normalMatrixAt = modelViewProjectionAt + 4;
constexpr unsigned alphaAt = normalMatrixAt + 3;

// The vertex shader's source: the version line, the declarations of the inputs above, then
// `body`, which reads them by their names (position, normal, modelViewProjection,
// normalMatrix, instanceAlpha).
std::string VertexShader(const char* body);

}  // namespace InstanceAttributes

// Matrices streamed once per instance: a matrix attribute of `columns` columns of `columns`
// floats takes one location per column from `location` on, each advanced once per instance.
// Whatever draws the renderer's instances (the renderer itself, and what must transform
// positions exactly as it does) lays its matrices out through these. Both need a vertex array
// bound; Point also the instance buffer.
void EnableInstanceMatrix(unsigned location, int columns);
// The matrix lies `offset` bytes into each instance of `stride` bytes.
void PointInstanceMatrix(unsigned location, int columns, std::size_t stride, std::size_t offset);
