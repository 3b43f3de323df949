#pragma once

#include <cstddef>

// Matrices streamed once per instance: a matrix attribute of `columns` columns of `columns`
// floats takes one location per column from `location` on, each advanced once per instance.
// Whatever draws the renderer's instances (the renderer itself, and what must transform
// positions exactly as it does) lays its matrices out through these. Both need a vertex array
// bound; Point also the instance buffer.
void EnableInstanceMatrix(unsigned location, int columns);
// The matrix lies `offset` bytes into each instance of `stride` bytes.
void PointInstanceMatrix(unsigned location, int columns, std::size_t stride, std::size_t offset);
