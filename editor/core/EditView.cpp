/*
 * Turns pointer and wheel input into camera changes, picks and edits of the selected child, and
 * draws the scene through the resulting camera. A press chooses the drag mode, Move applies the
 * motion since the previous position in that mode, and the release ends it; a left press released
 * in place picks instead. Camera drags change the view's own state, whereas child drags go through
 * the scene inside one history gesture, so their press must be followed by a release or a lost
 * capture to close it.
 */
#include "editor/core/EditView.h"

#include "editor/core/Arcball.h"
#include "editor/core/EditHistory.h"
#include "editor/core/ProductionEditScene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr double pi = 3.14159265358979323846;
// A drag across the whole view moves the camera or the child by half the cube.
constexpr float dragSpan = 0.5f;
constexpr float wheelStep = 0.9f;
// Below this the arcball's turn is taken as unit length already.
constexpr float unitTolerance = 0.0001f;

}  // namespace

EditView::EditView(ProductionEditScene& scene, const HomeView& home) : scene(scene), home(home) {
    homeCamera.orientation = home.orientation;
    camera = homeCamera;
}

void EditView::Resize(int newWidth, int newHeight) {
    // At least one pixel each way, as both sizes are divided by later.
    width = std::max(newWidth, 1);
    height = std::max(newHeight, 1);
}

std::array<float, 2> EditView::OrthoHalfExtents() const {
    const float half = orthoHalfExtent / zoom;
    // The shorter side gets `half` and the longer one is stretched: 800 by 400 gives {2 * half,
    // half}, so shapes keep their proportions.
    if (width >= height) {
        return {half * static_cast<float>(width) / static_cast<float>(height), half};
    }
    return {half, half * static_cast<float>(height) / static_cast<float>(width)};
}

Matrix4 EditView::ProjectionMatrix() const {
    if (home.projection == Projection::Perspective) {
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        return Matrix4::Perspective(fieldOfView, aspect, nearPlane, farPlane);
    }
    const auto [halfWidth, halfHeight] = OrthoHalfExtents();
    return Matrix4::Orthographic(-halfWidth, halfWidth, -halfHeight, halfHeight, nearPlane,
                                 farPlane);
}

Matrix4 EditView::ViewProjection() const {
    return Multiply(ProjectionMatrix(), camera.ViewMatrix());
}

void EditView::Render(GraphicsContext& context) const {
    scene.Draw(context, ViewProjection());
}

std::array<Vector4, 2> EditView::PickRay(PixelPosition position) const {
    // Pixels become -1 to 1, with y flipped because pixel rows count downwards: in a view 200
    // high, row 0 gives 1 and row 200 gives -1.
    const float nx = static_cast<float>(position.x) / static_cast<float>(width) * 2.0f - 1.0f;
    const float ny =
        static_cast<float>(height - position.y) / static_cast<float>(height) * 2.0f - 1.0f;
    Vector4 origin;
    Vector4 end;
    if (home.projection == Projection::Perspective) {
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        // Dividing by 360 both halves the angle and turns degrees into radians: a 90 degree field
        // gives tan 45° = 1.
        const float t = static_cast<float>(std::tan(fieldOfView * pi / 360.0));
        origin = {0.0f, 0.0f, 0.0f, 1.0f};
        end = {nx * aspect * t, ny * t, -1.0f, 1.0f};
    } else {
        const auto [halfWidth, halfHeight] = OrthoHalfExtents();
        origin = {halfWidth * nx, halfHeight * ny, 0.0f, 1.0f};
        end = {halfWidth * nx, halfHeight * ny, -1.0f, 1.0f};
    }
    // The ray was built in view coordinates; the inverse view matrix carries both points into the
    // production's space.
    const Matrix4 toProduction = Inverse(camera.ViewMatrix());
    return {toProduction * origin, toProduction * end};
}

void EditView::Press(PixelPosition position, Drag mode) {
    drag = mode;
    if (EditsChild()) {
        scene.History().BeginGesture();
    }
    moved = false;
    previous = current = position;
}

bool EditView::PressLeft(PixelPosition position, bool shift) {
    // A second button pressed during a drag is ignored, so the running drag keeps its mode and its
    // gesture.
    if (Dragging()) {
        return false;
    }
    Press(position, shift ? Drag::Pan : Drag::Orbit);
    return true;
}

bool EditView::PressRight(PixelPosition position, bool shift, bool control) {
    if (Dragging()) {
        return false;
    }
    Press(position, shift ? Drag::Move : control ? Drag::Scale : Drag::Rotate);
    return true;
}

// Returns true just when the camera changed; edits of the child return false.
bool EditView::Move(PixelPosition position) {
    if (position == current) {
        return false;
    }
    previous = current;
    current = position;
    // Set before the mode is looked at, so even an orbit that is not allowed keeps the release
    // from picking.
    moved = true;
    const int dx = current.x - previous.x;
    const int dy = current.y - previous.y;
    switch (drag) {
        case Drag::Pan:
            Pan(dx, dy);
            return true;
        case Drag::Orbit:
            if (!home.orbitAllowed) {
                return false;
            }
            // The camera turns by the inverse of the arcball's turn, which makes the scene appear
            // to follow the pointer. Normalizing stops rounding errors from building up over many
            // small moves.
            camera.orientation = NormalizeQuaternion(
                QuaternionProduct(camera.orientation,
                                  QuaternionConjugate(Arcball(previous, current, width, height))));
            return true;
        case Drag::Move:
            MoveSelected(dx, dy);
            return false;
        case Drag::Scale:
            ScaleSelected();
            return false;
        case Drag::Rotate:
            RotateSelected();
            return false;
        case Drag::None:
            return false;
    }
    return false;
}

void EditView::ReleaseLeft() {
    if (drag != Drag::Pan && drag != Drag::Orbit) {
        return;
    }
    drag = Drag::None;
    // The exchange clears the suppression even after a real drag, so it covers one release.
    const bool suppressed = std::exchange(pickSuppressed, false);
    if (!moved && !suppressed) {
        // Kept because this click may be the first half of a double click, which puts the old
        // selection back.
        selectionBeforePick = scene.Selected();
        const auto [origin, end] = PickRay(current);
        scene.Pick(origin, end);
    }
}

void EditView::ReleaseRight() {
    if (EditsChild()) {
        EndDrag();
    }
}

void EditView::LoseCapture() {
    EndDrag();
}

bool EditView::EditsChild() const {
    return drag == Drag::Move || drag == Drag::Scale || drag == Drag::Rotate;
}

// A gesture that edits the child is one step of the history, from press to release.
void EditView::EndDrag() {
    if (EditsChild()) {
        scene.History().EndGesture();
    }
    drag = Drag::None;
}

void EditView::RestoreHome() {
    zoom = 1.0f;
    camera = homeCamera;
}

void EditView::DoubleClickLeft() {
    RestoreHome();
    if (selectionBeforePick) {
        scene.Select(*std::exchange(selectionBeforePick, std::nullopt));
    }
    // The second press has started a drag whose release would pick again.
    pickSuppressed = drag == Drag::Pan || drag == Drag::Orbit;
}

// One notch forward enlarges in both projections: orthographic zoom goes from 1 to 1 / 0.9, about
// 1.11, and perspective distance shrinks to 0.9 of itself. Part of a notch gives a fractional
// power.
void EditView::TurnWheel(int rotation) {
    const double notches = static_cast<double>(rotation) / wheelNotch;
    if (home.projection == Projection::Orthographic) {
        zoom =
            std::clamp(static_cast<float>(zoom * std::pow(wheelStep, -notches)), minZoom, maxZoom);
    } else {
        camera.distance =
            std::clamp(static_cast<float>(camera.distance * std::pow(wheelStep, notches)),
                       minDistance, maxDistance);
    }
}

void EditView::Pan(int dx, int dy) {
    const Vector4 right = camera.Right();
    const Vector4 up = camera.Up();
    const float across = dragSpan * static_cast<float>(dx) / static_cast<float>(width);
    const float along = dragSpan * static_cast<float>(dy) / static_cast<float>(height);
    // The target moves against the drag so the scene follows the pointer: 100 pixels right in a
    // view 400 wide shifts it 0.125 to the left. Pixel y grows downwards, hence the plus for `up`.
    camera.target.x = camera.target.x - right.x * across + up.x * along;
    camera.target.y = camera.target.y - right.y * across + up.y * along;
    camera.target.z = camera.target.z - right.z * across + up.z * along;
}

void EditView::MoveSelected(int dx, int dy) {
    const Vector4 right = camera.Right();
    const Vector4 up = camera.Up();
    const float across = dragSpan * static_cast<float>(dx) / static_cast<float>(width);
    const float along = dragSpan * static_cast<float>(dy) / static_cast<float>(height);
    // Signs are opposite to Pan's, since here the child itself moves with the pointer.
    scene.TranslateSelected({right.x * across - up.x * along, right.y * across - up.y * along,
                             right.z * across - up.z * along});
}

// Away from the view's centre enlarges, towards it shrinks: a drag from the centre to the
// right edge scales by √2.
void EditView::ScaleSelected() {
    const int cx = width / 2;
    const int cy = height / 2;
    // In a view 200 wide, going from x = 100 to 150 adds 50 / 200 = 0.25, a factor of about 1.19.
    // Exponents add up over a drag, so returning to the start undoes the scaling.
    const double outwards =
        static_cast<double>(std::abs(current.x - cx) - std::abs(previous.x - cx)) / width +
        static_cast<double>(std::abs(current.y - cy) - std::abs(previous.y - cy)) / height;
    scene.ScaleSelected(static_cast<float>(std::pow(2.0, outwards)));
}

// The arcball's turn is in view coordinates; its axis is carried into the production's space.
void EditView::RotateSelected() {
    const Quaternion turn = Arcball(previous, current, width, height);
    const Vector4 axis =
        RotationMatrix(camera.orientation) * Vector4{turn[0], turn[1], turn[2], 0.0f};
    float w = turn[3];
    const float axisLength2 = axis.x * axis.x + axis.y * axis.y + axis.z * axis.z;
    // If rounding has spoiled the unit length, w is rebuilt from the axis; the max keeps the
    // root's argument from going negative.
    if (std::abs(1.0f - (w * w + axisLength2)) >= unitTolerance) {
        w = std::sqrt(std::max(0.0f, 1.0f - axisLength2));
    }
    scene.RotateSelected({axis.x, axis.y, axis.z, w});
}
