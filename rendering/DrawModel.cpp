/*
 * Expands a model into draw items by refilling a single item for each mesh; the matrix, scale
 * level, mode and symbol name are set once and carry over.
 */
#include "rendering/DrawModel.h"

#include <algorithm>

#include "models/Model.h"
#include "rendering/GraphicsFrame.h"
#include "rendering/MeshVersionChoice.h"

void DrawModel(const Model* model, GraphicsFrame& frame, const Matrix4& modelView, float alpha,
               int scaleLevel, bool asLines, const std::string* symbolName) {
    if (model == nullptr) {
        return;
    }
    GraphicsFrame::Filler filler(frame);
    DrawItem item;
    item.kind = DrawItem::meshKind;
    item.matrixIndex = filler.AddMatrix(modelView);
    item.scaleLevel = scaleLevel;
    item.asLines = asLines;
    item.lighting = true;
    item.symbolName = symbolName;
    // Capped before multiplying: with alpha 2.0 and dissolve 0.5 the product would otherwise reach
    // 1.0, and the item would count as opaque.
    const float fade = std::min(alpha, 1.0f);
    for (const Model::Mesh& mesh : model->Meshes()) {
        item.mesh = &mesh;
        item.material = mesh.material;
        item.alpha = (mesh.material != nullptr ? mesh.material->dissolve : 1.0f) * fade;
        item.version = ChooseMeshVersion(mesh, modelView, frame.FocalPixels());
        filler.AddDrawItem(item);
    }
}
