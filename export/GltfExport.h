#pragma once

#include "math/Matrix.h"

#include <string>

class GraphicsFrame;

// Writes a drawn frame as glTF 2.0: binary (".glb") or, when `binary` is false, JSON with its
// buffer inside, so that either is one file. Each mesh of a model becomes geometry stored once
// (positions, normals, indices) that every instance drawing it shares; each instance is a node
// named after its symbol with its placement; each look of an item (MTL material and opacity) a glTF
// material; the view a camera node with the projection's field of view and aspect, so that the file
// opens on the same picture, and the frame's light. With `instancing`, the instances of each mesh
// are one node instead, their placements given by the instancing extension's attributes. The file
// replaces `path` once it is whole. Throws GeneralException naming the file when it cannot be
// written.
void WriteGltfFile(const GraphicsFrame& frame, const Matrix4& projection, const std::string& path,
                   bool binary, bool instancing);
