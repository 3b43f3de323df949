#pragma once

#include <cstdint>
#include <string>

#include "math/Matrix.h"
#include "models/Model.h"

class GraphicsFrame;

// One thing to draw in a frame: a mesh of a placed model, or a line. A frame only stores and
// compares the mesh and material pointers; they must stay valid until the frame is drawn.
struct DrawItem {
    static constexpr std::int32_t meshKind = 0;
    static constexpr std::int32_t lineKind = 1;

    std::int32_t kind = meshKind;
    std::uint32_t matrixIndex = 0;  // into the frame's model-view matrices
    // Line items: the two end points (x, y, z used), kept alive by the caller until drawn.
    const Vector4* lineVertices = nullptr;
    const Model::Mesh* mesh = nullptr;
    const ModelMaterial* material = nullptr;  // null: the drawing defaults
    float alpha = 1.0f;                       // 1.0 or more is opaque
    std::int32_t scaleLevel = 0;              // higher levels are drawn first, under the lower
    bool asLines = false;  // a mesh's corners taken two at a time as line segments
    // Of a mesh item: 0 draws the mesh itself, k its versions[k - 1] (MeshVersionChoice).
    std::uint8_t version = 0;
    float lineWidth = 1.0f;
    bool lighting = true;
    // The symbol an instance's items draw, for exported files; null where none is known.
    const std::string* symbolName = nullptr;
    GraphicsFrame* frame = nullptr;  // set by the frame the item is added to
    std::uint32_t frameIndex = 0;    // set by that frame: how many items were added before it

    bool IsOpaque() const { return alpha >= 1.0f; }
};
