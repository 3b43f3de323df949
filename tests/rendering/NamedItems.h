#pragma once

#include <vector>

#include "KeyedModels.h"
#include "math/Matrix.h"
#include "rendering/GraphicsFrame.h"

// Items that frame tests tell apart by a name, kept in each item's line width, which ordering
// never looks at.

// Distinct keys in a known order, for materials and meshes the frame only compares.
inline ModelMaterial keyedMaterials[2] = {KeyedMaterial(1), KeyedMaterial(2)};
inline Model::Mesh keyedMeshes[2] = {KeyedMesh(1), KeyedMesh(2)};

inline DrawItem Item(GraphicsFrame& frame, float depth, int scaleLevel = 0, float alpha = 1.0f) {
    DrawItem item;
    item.matrixIndex = frame.AddMatrix(Matrix4::Translation(0.0f, 0.0f, depth));
    item.mesh = &keyedMeshes[0];
    item.scaleLevel = scaleLevel;
    item.alpha = alpha;
    return item;
}

// The names of the items in the frame's drawing order.
inline std::vector<int> Names(GraphicsFrame& frame) {
    std::vector<int> names;
    for (const DrawItem* item : frame.OrderedItems()) {
        names.push_back(static_cast<int>(item->lineWidth));
    }
    return names;
}

inline void Add(GraphicsFrame& frame, DrawItem item, int name) {
    item.lineWidth = static_cast<float>(name);
    frame.AddDrawItem(item);
}
