/*
 * Turns key and mouse events into camera motion. The handlers only store key states and add up
 * mouse counts. Once per frame Take copies them into a FrameInput, clearing the counts but not the
 * keys, and Apply works from that copy without touching the shared state.
 */
#include "exploration/Controls.h"

namespace {

constexpr float SidewaysFactor = 0.5f;

Vector4 Column(const Matrix4& m, int c) {
    return {m[4 * c], m[4 * c + 1], m[4 * c + 2], m[4 * c + 3]};
}

// ((axis × dt) × k) × extra, rounded to float after every multiplication.
Vector4 Step(const Vector4& axis, float dt, float k, float extra) {
    auto one = [&](float a) { return ((a * dt) * k) * extra; };
    return {one(axis.x), one(axis.y), one(axis.z), one(axis.w)};
}

Vector4 Step(const Vector4& axis, float dt, float k) {
    auto one = [&](float a) { return (a * dt) * k; };
    return {one(axis.x), one(axis.y), one(axis.z), one(axis.w)};
}

Vector4 operator+(const Vector4& a, const Vector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

Vector4 operator-(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

}  // namespace

void Controls::OnKey(const KeyboardInput::KeyEvent& event) {
    switch (event.key) {
        case KeyboardInput::W:
            forward = event.pressed;
            break;
        case KeyboardInput::S:
            backward = event.pressed;
            break;
        case KeyboardInput::A:
            left = event.pressed;
            break;
        case KeyboardInput::D:
            right = event.pressed;
            break;
        default:
            break;
    }
}

void Controls::OnMouseMove(const MouseInput::MoveEvent& event) {
    mouseDeltaX.fetch_add(event.dx);
    mouseDeltaY.fetch_add(event.dy);
}

void Controls::UpdateCamera(float dt, Camera& camera, float speed) {
    Apply(Take(), dt, camera, speed);
}

FrameInput Controls::Take() {
    // The values are read one after another, so an event arriving midway can fall partly into this
    // frame and partly into the next.
    return FrameInput{
        forward, backward, left, right, mouseDeltaX.exchange(0), mouseDeltaY.exchange(0)};
}

void Controls::Apply(const FrameInput& input, float dt, Camera& camera, float speed) {
    // At speed 1 k is 0.4, so a dt of 0.5 moves 0.2 forward or backward and 0.1 sideways.
    const float k = static_cast<float>(speed * UnitsPerSecond);
    // Both axes are copied before the turns below, so the movement follows the heading the frame
    // began with.
    const Vector4 z = Column(camera.orientation, 2);
    const Vector4 x = Column(camera.orientation, 0);
    if (input.forward) {
        camera.position = camera.position - Step(z, dt, k);
    }
    if (input.backward) {
        camera.position = camera.position + Step(z, dt, k);
    }
    if (input.left) {
        camera.position = camera.position - Step(x, dt, k, SidewaysFactor);
    }
    if (input.right) {
        camera.position = camera.position + Step(x, dt, k, SidewaysFactor);
    }
    camera.RotateX(static_cast<float>(input.mouseY) / CountsPerRadian);
    // For 100 counts the angle is 0.1; the y axis used here is the one already tilted by RotateX.
    camera.RotateY(static_cast<float>(input.mouseX) / CountsPerRadian);
}
