#pragma once

#include "editor/core/OrbitCamera.h"
#include "editor/core/PixelPosition.h"
#include "editor/core/QuadViewHomes.h"
#include "math/Matrix.h"

#include <array>
#include <optional>

class GraphicsContext;
class ProductionEditScene;

// One 3-D view of a production scene without its window: camera, projection, and the mouse
// gestures turned into camera moves or edits of the scene's selected child. The window passes
// its events in; each gesture says whether the view must be drawn again (scene edits redraw
// every view through the scene's Changed notice instead).
//
// Left drag: orbit (where allowed), with Shift pan; a left click without motion picks.
// Right drag: rotate the selected child, with Shift move it, with Control scale it.
class EditView {
public:
    static constexpr float fieldOfView = 45.0f;  // vertical, in degrees
    static constexpr float nearPlane = 0.001f;
    static constexpr float farPlane = 100.0f;
    // Half the visible height (or width, where that is smaller) at zoom 1.
    static constexpr float orthoHalfExtent = 0.6f;
    static constexpr float minZoom = 1.0f;
    static constexpr float maxZoom = 64.0f;
    static constexpr float minDistance = 0.1f;
    static constexpr float maxDistance = 50.0f;
    // One notch of a mouse wheel.
    static constexpr int wheelNotch = 120;

    EditView(ProductionEditScene& scene, const HomeView& home);

    // The client size in pixels; sizes below 1 count as 1.
    void Resize(int width, int height);
    int Width() const { return width; }
    int Height() const { return height; }

    const OrbitCamera& Camera() const { return camera; }
    float Zoom() const { return zoom; }
    Projection Kind() const { return home.projection; }

    // Perspective with the view's aspect ratio, or orthographic with the half extent divided
    // by the zoom on the smaller side, so that the cube keeps its shape at any window shape.
    Matrix4 ProjectionMatrix() const;
    Matrix4 ViewProjection() const;
    // Hands the scene's newest frame with this view's matrices to the view's context.
    void Render(GraphicsContext& context) const;

    // Two points of the production's space on the line of sight through a window position,
    // the first at the eye (or the orthographic eye plane), the second in front of it.
    std::array<Vector4, 2> PickRay(PixelPosition position) const;

    // A press starts a drag unless one is going on; the answer says whether it did, and the
    // window then takes the mouse capture.
    bool PressLeft(PixelPosition position, bool shift);
    bool PressRight(PixelPosition position, bool shift, bool control);
    // Returns true when the camera changed.
    bool Move(PixelPosition position);
    // Ends the left drag; a click without motion picks at the pointer.
    void ReleaseLeft();
    void ReleaseRight();
    // The window lost the mouse capture: every drag ends, so later hover motion edits nothing.
    void LoseCapture();
    bool Dragging() const { return drag != Drag::None; }

    // Home camera and zoom 1.
    void RestoreHome();
    // A left double-click restores the home view and nothing else. Its first click has picked
    // already, so that pick is taken back, and the release of its second click picks nothing.
    void DoubleClickLeft();
    // `rotation` in wheel units, positive forwards: zooms in.
    void TurnWheel(int rotation);

private:
    enum class Drag { None, Pan, Orbit, Move, Scale, Rotate };

    void Press(PixelPosition position, Drag mode);
    std::array<float, 2> OrthoHalfExtents() const;
    void Pan(int dx, int dy);
    bool EditsChild() const;
    void EndDrag();
    void MoveSelected(int dx, int dy);
    void ScaleSelected();
    void RotateSelected();

    ProductionEditScene& scene;
    HomeView home;
    OrbitCamera homeCamera;
    OrbitCamera camera;
    float zoom = 1.0f;
    int width = 1;
    int height = 1;
    Drag drag = Drag::None;
    PixelPosition previous;
    PixelPosition current;
    // The pointer moved since the last left press.
    bool moved = false;
    // The selection before the last click picked, for a double-click to take the pick back.
    std::optional<int> selectionBeforePick;
    // The release that ends a double-click picks nothing.
    bool pickSuppressed = false;
};
