#pragma once

#include "math/Matrix.h"

#include <string>

class GraphicsFrame;
class Model;

// Adds one placed model to a frame: one matrix shared by all its meshes and one item per mesh,
// in mesh order. A mesh's alpha is its material's dissolve (1.0 without a material) times
// min(alpha, 1.0). Each mesh is drawn in the version the frame's focal pixels choose for it
// (MeshVersionChoice). A null model (its load failed) adds nothing. `symbolName`, where given,
// names what the items draw in exported files and must stay valid as long as the items.
void DrawModel(const Model* model, GraphicsFrame& frame, const Matrix4& modelView, float alpha,
               int scaleLevel, bool asLines, const std::string* symbolName = nullptr);
