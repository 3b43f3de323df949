/*
 * Keeps the selection and view settings of one production, draws them into frames of line boxes
 * and models, and turns picks and edits into a new selection or a fitted transform. A change of
 * selection, mode or boxes ends in Rebuild, which sizes a frame, fills it, makes it the current
 * one and then notifies the listeners. An edit instead goes through FitToUnitCube and
 * StoreSelected to the history, and the listeners on the world's notices bring it back as a
 * rebuild. SizeNeeded and Fill walk the same children under the same conditions, so they have to
 * change together.
 */
#include "editor/core/ProductionEditScene.h"

#include "editor/core/EditHistory.h"
#include "editor/core/TransformModifier.h"
#include "models/ModelMaterial.h"
#include "rendering/GraphicsContext.h"
#include "world/ToolProduction.h"
#include "world/ToolSymbol.h"
#include "world/ToolWorldDefinition.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t edgesPerBox = 12;
// The first edges of cubeEdges, which AddBox colours by their index in axisColours.
constexpr int axisEdges = 3;

// Line items are drawn without lighting, so a material's ambient colour is the colour seen.
ModelMaterial LineColour(float red, float green, float blue) {
    ModelMaterial material;
    material.shininess = 0.0f;
    material.ambient = {red, green, blue, 1.0f};
    material.diffuse = {0.0f, 0.0f, 0.0f, 0.0f};
    material.specular = {0.0f, 0.0f, 0.0f, 0.0f};
    material.dissolve = 1.0f;
    material.specularLighting = false;
    return material;
}

// Draw items hold the addresses of these materials, so the materials must outlive the frames that
// point to them.
const ModelMaterial white = LineColour(1.0f, 1.0f, 1.0f);
const ModelMaterial magenta = LineColour(1.0f, 0.0f, 1.0f);
// The x, y and z axis edges.
const ModelMaterial axisColours[axisEdges] = {
    LineColour(1.0f, 0.0f, 0.0f), LineColour(0.0f, 1.0f, 0.0f), LineColour(0.0f, 0.0f, 1.0f)};

// The w of 1 makes this a point, which a matrix's translation moves.
constexpr Vector4 Corner(float x, float y, float z) {
    return {x, y, z, 1.0f};
}

// The unit cube's edges, the three from the origin along x, y and z first.
const Vector4 cubeEdges[edgesPerBox][2] = {
    {Corner(0, 0, 0), Corner(1, 0, 0)}, {Corner(0, 0, 0), Corner(0, 1, 0)},
    {Corner(0, 0, 0), Corner(0, 0, 1)}, {Corner(1, 0, 0), Corner(1, 0, 1)},
    {Corner(1, 0, 1), Corner(0, 0, 1)}, {Corner(1, 0, 0), Corner(1, 1, 0)},
    {Corner(1, 0, 1), Corner(1, 1, 1)}, {Corner(0, 0, 1), Corner(0, 1, 1)},
    {Corner(0, 1, 0), Corner(1, 1, 0)}, {Corner(1, 1, 0), Corner(1, 1, 1)},
    {Corner(1, 1, 1), Corner(0, 1, 1)}, {Corner(0, 1, 1), Corner(0, 1, 0)},
};

// Whether the ray o + s·d, s >= 0, meets the unit cube: it crosses some face plane at a point
// whose two other coordinates lie within [0, 1]. A ray from inside the cube leaves it through
// a face in front.
bool RayMeetsUnitCube(const Vector4& o, const Vector4& d) {
    // From (0.5, 0.5, 2) along (0, 0, -1), x and y are skipped; on z the plane 0 gives s = 2 and
    // the point (0.5, 0.5, 0), which lies on the face, so the ray meets the cube.
    const float origin[3] = {o.x, o.y, o.z};
    const float direction[3] = {d.x, d.y, d.z};
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to this pair of faces has no single crossing with them, and dividing by 0
        // would give no usable s; the other axes decide.
        if (direction[axis] == 0.0f) {
            continue;
        }
        for (const float plane : {0.0f, 1.0f}) {
            const float s = (plane - origin[axis]) / direction[axis];
            // Written as a negation so that a NaN is rejected along with crossings behind the
            // origin.
            if (!(s >= 0.0f)) {
                continue;
            }
            bool within = true;
            // The coordinate on the axis itself equals the plane by construction; computing it
            // again could round it just outside the cube.
            for (int other = 0; other < 3; ++other) {
                if (other != axis) {
                    const float coordinate = origin[other] + s * direction[other];
                    within = within && coordinate >= 0.0f && coordinate <= 1.0f;
                }
            }
            if (within) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

ProductionEditScene::ProductionEditScene(EditHistory& history, ToolProduction& production)
    : history(history),
      world(history.World()),
      production(production),
      childAddedListener(world.ChildAdded(),
                         [this](const ToolProduction* changedProduction, int) {
                             if (changedProduction == &this->production) {
                                 Rebuild();
                             }
                         }),
      productionChangedListener(world.ProductionChanged(),
                                [this](const ToolProduction* changedProduction) {
                                    if (changedProduction == &this->production) {
                                        Rebuild();
                                    }
                                }) {
    // Both frame slots are empty until this call, and Frame and Draw dereference the current one.
    Rebuild();
}

ProductionEditScene::~ProductionEditScene() = default;

void ProductionEditScene::Select(int index) {
    if (index != selected) {
        // The index is not checked here: HasSelection treats one outside the children as no
        // selection. It is stored before the notice, so listeners already read the new value,
        // while the frame is still the old one until the rebuild.
        selected = index;
        Fire(selectionChanged);
    }
    Rebuild();
}

void ProductionEditScene::SetMode(PreviewMode value) {
    if (value != mode) {
        mode = value;
        Rebuild();
    }
}

void ProductionEditScene::SetBoundingBoxes(bool value) {
    if (value != drawBoundingBoxes) {
        drawBoundingBoxes = value;
        Rebuild();
    }
}

void ProductionEditScene::Pick(const Vector4& origin, const Vector4& end) {
    // The w of 0 keeps translations out of the direction. Its length does not matter, since only
    // the sign of s is tested.
    const Vector4 direction{end.x - origin.x, end.y - origin.y, end.z - origin.z, 0.0f};
    const auto& children = production.EngineProduction()->Children();
    int hit = noSelection;
    for (int i = 0; i < static_cast<int>(children.size()); ++i) {
        // With children 0 and 1 both under the ray, repeated picks select 0, 1, 0 and so on; with
        // only child 0 there, the second pick clears the selection. The order is that of the
        // children, not their distance.
        if (i == selected) {
            continue;
        }
        const Matrix4& inverse = children[i].inverse;
        // Taking the ray into the child's own space turns the test of a moved, turned and scaled
        // box into one against the unit cube.
        if (RayMeetsUnitCube(inverse * origin, inverse * direction)) {
            hit = i;
            break;
        }
    }
    if (hit != selected) {
        selected = hit;
        Fire(selectionChanged);
        Rebuild();
    }
}

void ProductionEditScene::TranslateSelected(const std::array<float, 3>& delta,
                                            const char* stepName) {
    if (!HasSelection()) {
        return;
    }
    const Transform& stored = production.Transforms()[selected];
    Transform moved = stored;
    for (int axis = 0; axis < 3; ++axis) {
        // Each axis starts from the stored transform, so one that is blocked does not hold back
        // the others. The cube's faces are square to the axes, so the room along one does not
        // depend on the shift along another, and the fitted parts can be joined into a single
        // step.
        const Transform fitted =
            FitToUnitCube(stored, TranslationTransformModifier(axis, delta[axis]));
        moved.translation[axis] = fitted.translation[axis];
    }
    StoreSelected(moved, stepName);
}

void ProductionEditScene::ScaleSelected(float factor, const char* stepName) {
    if (!HasSelection()) {
        return;
    }
    const Transform& current = production.Transforms()[selected];
    // A child already below the minimum (from an older file) may still grow.
    if (current.scale * factor < minimumScale && factor < 1.0f) {
        // At scale 4e-6 a factor of 0.1 would give 4e-7, so it becomes 0.25 and the child ends at
        // 1e-6. At 5e-7 the quotient is 2, and the cap of 1 keeps a request to shrink from
        // enlarging the child.
        factor = std::min(1.0f, minimumScale / current.scale);
    }
    StoreSelected(FitToUnitCube(current, UniScaleTransformModifier(factor)), stepName);
}

void ProductionEditScene::RotateSelected(const Quaternion& rotation, const char* stepName) {
    if (HasSelection()) {
        StoreSelected(
            FitToUnitCube(production.Transforms()[selected], RotationTransformModifier(rotation)),
            stepName);
    }
}

void ProductionEditScene::Draw(GraphicsContext& context, const Matrix4& viewProjection) {
    context.RenderFrame(frames[current].get(), viewProjection);
}

void ProductionEditScene::Rebuild() {
    FrameSize size = SizeNeeded();
    auto frame = std::make_unique<GraphicsFrame>(size.matrices, size.items);
    Fill(*frame);
    if (frame->DroppedMatrices() != 0 || frame->DroppedItems() != 0) {
        // A drawing action added more than its model promised; nothing may be left out.
        size = {frame->MatrixCount() + frame->DroppedMatrices(),
                frame->ItemCount() + frame->DroppedItems()};
        // With room for 40 items and 3 dropped, the second frame has room for 43. Fill then
        // repeats the same additions from the start.
        frame = std::make_unique<GraphicsFrame>(size.matrices, size.items);
        Fill(*frame);
    }
    // Ordered here, so the views' render threads find it ready.
    frame->OrderedItems();
    // The frame two rebuilds old may still be queued for drawing; replacing it waits until it
    // is not.
    const int next = (current + 1) % 2;
    frames[next] = std::move(frame);
    current = next;
    // Last, so that a listener asking for Frame gets the one just built.
    Fire(changed);
}

bool ProductionEditScene::HasSelection() const {
    // The index can outlast its child, as a rebuild after a removal does not adjust it, so the
    // upper bound is checked on each use.
    return selected >= 0 && selected < static_cast<int>(production.Transforms().size());
}

// The parent's box, a box per child, and per drawn model the child's matrix plus what the
// model adds: a matrix and an item per mesh.
ProductionEditScene::FrameSize ProductionEditScene::SizeNeeded() const {
    const auto& children = production.EngineProduction()->Children();
    const auto count = static_cast<std::uint32_t>(children.size());
    // With boxes on and two children, one drawing a model of 3 meshes and one without a draw
    // action, this comes to 1 + 2 + 2 = 5 matrices and 12 + 24 + 3 = 39 items.
    FrameSize size{1, edgesPerBox};
    if (drawBoundingBoxes) {
        size.matrices += count;
        size.items += count * edgesPerBox;
    }
    if (mode == PreviewMode::None) {
        return size;
    }
    for (const ProductionChild& child : children) {
        if (!child.symbol->GetDrawAction()) {
            continue;
        }
        size.matrices += 2;
        const ToolSymbol* symbol = world.ToolSymbolOf(child.symbol);
        const ToolSymbol::ModelInfo* info = symbol != nullptr ? symbol->GetModelInfo() : nullptr;
        const Model* model = info != nullptr ? info->model.Get() : nullptr;
        // A draw action without a known model counts no items here; Rebuild finds any it adds
        // among the dropped ones and makes room.
        if (model != nullptr) {
            size.items += static_cast<std::uint32_t>(model->Meshes().size());
        }
    }
    return size;
}

void ProductionEditScene::Fill(GraphicsFrame& frame) const {
    frame.SetClearColour(clearColour);
    AddBox(frame, Matrix4::Identity(), false);
    const auto& children = production.EngineProduction()->Children();
    if (drawBoundingBoxes) {
        for (int i = 0; i < static_cast<int>(children.size()); ++i) {
            AddBox(frame, children[i].matrix, i == selected);
        }
    }
    if (mode == PreviewMode::None) {
        return;
    }
    const bool asLines = mode == PreviewMode::Wireframe;
    for (const ProductionChild& child : children) {
        if (child.symbol->GetDrawAction()) {
            frame.AddMatrix(child.matrix);
            child.symbol->Draw(&frame, &child.matrix, 1.0f, 0, asLines);
        }
    }
}

void ProductionEditScene::AddBox(GraphicsFrame& frame, const Matrix4& matrix,
                                 bool highlighted) const {
    DrawItem item;
    item.kind = DrawItem::lineKind;
    // The box's edges share this one matrix, which is why SizeNeeded counts one per box.
    item.matrixIndex = frame.AddMatrix(matrix);
    item.alpha = 1.0f;
    item.scaleLevel = 0;
    item.asLines = false;
    item.lighting = false;
    for (std::uint32_t edge = 0; edge < edgesPerBox; ++edge) {
        const bool axis = edge < axisEdges;
        item.lineVertices = cubeEdges[edge];
        item.lineWidth = axis ? axisLineWidth : edgeLineWidth;
        // The highlight wins over the axis colours, but the axis edges keep their greater width.
        // The axis test also keeps the index within axisColours.
        item.material = highlighted ? &magenta : axis ? &axisColours[edge] : &white;
        frame.AddDrawItem(item);
    }
}

void ProductionEditScene::StoreSelected(const Transform& transform, const char* stepName) {
    // Callers check HasSelection first, since they read the selected transform before coming here.
    history.SetChildTransform(&production, selected, transform, stepName);
}

void ProductionEditScene::Fire(const Notice::List& list) {
    // Listeners run before Fire returns, so the state they read must be complete before the call.
    for (const Notice* listener : list) {
        (*listener)();
    }
}
