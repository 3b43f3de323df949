#pragma once

#include "foundation/Connection.h"
#include "math/Matrix.h"
#include "math/Quaternion.h"
#include "rendering/GraphicsFrame.h"
#include "world/Transform.h"

#include <array>
#include <cstdint>
#include <memory>

class EditHistory;
class GraphicsContext;
class ToolProduction;
class ToolWorldDefinition;

// The editing state of one production behind the production editor's views: the selected
// child, what the views show, and the frame they draw, rebuilt after every change. The edits
// of the selected child are fitted so that no corner of it leaves the parent's unit cube, and
// written to the world, whose notice brings them back here as a rebuild.
//
// GUI thread only. Views draw the newest frame on their render threads; a frame is kept until
// the rebuild after next, and deleting it waits until no render thread holds it.
class ProductionEditScene {
public:
    enum class PreviewMode : int {
        Approximations = 0,  // the children's models
        Wireframe = 1,       // the children's models as lines
        None = 2,            // no models
    };
    static constexpr int noSelection = -1;

    using Notice = EventDetails::Connection<void()>;

    // Grey behind everything, so that the white edges show.
    static constexpr std::array<float, 3> clearColour{0.6f, 0.6f, 0.6f};
    static constexpr float axisLineWidth = 2.0f;
    static constexpr float edgeLineWidth = 1.5f;

    // Names of the history steps the edits make.
    static constexpr const char* moveStep = "Move Child";
    static constexpr const char* scaleStep = "Scale Child";
    static constexpr const char* turnStep = "Turn Child";

    // Starts with no selection, the models shown and the boxes drawn. Edits go through
    // `history`, into its world, which holds the production.
    ProductionEditScene(EditHistory& history, ToolProduction& production);
    ProductionEditScene(const ProductionEditScene&) = delete;
    ProductionEditScene& operator=(const ProductionEditScene&) = delete;
    ~ProductionEditScene();

    ToolWorldDefinition& World() const { return world; }
    EditHistory& History() const { return history; }
    ToolProduction& Production() const { return production; }
    int Selected() const { return selected; }
    PreviewMode Mode() const { return mode; }
    bool BoundingBoxes() const { return drawBoundingBoxes; }
    // The newest frame.
    GraphicsFrame& Frame() { return *frames[current]; }

    // Fires SelectionChanged when the index differs; rebuilds in any case.
    void Select(int index);
    void SetMode(PreviewMode value);
    void SetBoundingBoxes(bool value);
    // Selects the first child, skipping the selected one, whose cube the ray from `origin`
    // through `end` (points of the production's space) meets in front of `origin`; none when
    // no child is hit. Repeated picks along one ray thus walk through overlapping children.
    void Pick(const Vector4& origin, const Vector4& end);
    // The smallest scale a child may be given: smaller children are lost to float precision
    // (their matrices no longer invert), and neither the views nor the explorer can draw or
    // pick them. Shrinking by the mouse stops here.
    static constexpr float minimumScale = 1e-6f;

    // Fitted changes of the selected child, stored through the history as a step of the name
    // given. Each translation axis is fitted on its own. Without a selected child they do
    // nothing.
    void TranslateSelected(const std::array<float, 3>& delta, const char* stepName = moveStep);
    void ScaleSelected(float factor, const char* stepName = scaleStep);
    void RotateSelected(const Quaternion& rotation, const char* stepName = turnStep);

    // Hands the newest frame to the context's render thread.
    void Draw(GraphicsContext& context, const Matrix4& viewProjection);
    // Builds a new frame from the production and fires Changed.
    void Rebuild();

    // Fired at the end of every rebuild.
    Notice::List& Changed() { return changed; }
    // Fired whenever the selection changes.
    Notice::List& SelectionChanged() { return selectionChanged; }

private:
    struct FrameSize {
        std::uint32_t matrices;
        std::uint32_t items;
    };

    bool HasSelection() const;
    FrameSize SizeNeeded() const;
    void Fill(GraphicsFrame& frame) const;
    void AddBox(GraphicsFrame& frame, const Matrix4& matrix, bool highlighted) const;
    void StoreSelected(const Transform& transform, const char* stepName);
    static void Fire(const Notice::List& list);

    EditHistory& history;
    ToolWorldDefinition& world;
    ToolProduction& production;
    int selected = noSelection;
    PreviewMode mode = PreviewMode::Approximations;
    bool drawBoundingBoxes = true;
    Notice::List changed;
    Notice::List selectionChanged;
    // The last two frames built; `current` holds the newest.
    std::array<std::unique_ptr<GraphicsFrame>, 2> frames;
    int current = 0;
    // Destroyed first, so no notice reaches a scene that is going away.
    EventDetails::Connection<void(const ToolProduction*, int)> childAddedListener;
    EventDetails::Connection<void(const ToolProduction*)> productionChangedListener;
};
