/*
 * Checks how a camera is taken from a matrix and how Controls turns keys and mouse counts into its
 * motion. Input is first gathered by OnKey and OnMouseMove and takes effect at the next
 * UpdateCamera: held keys move the eye in proportion to the time step, while mouse counts turn the
 * view and are used up. The camera keeps position and orientation apart, with the orientation as
 * pure rotation. The last test adds mouse counts from a second thread while the first one updates.
 */
#include "exploration/Camera.h"
#include "exploration/Controls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

constexpr float Pi = 3.1415927f;

float ColumnLength(const Matrix4& m, int c) {
    // Matrices are stored by columns: row r of column c is element 4 * c + r. The fourth row is
    // left out, as it is not part of the axis.
    return std::sqrt(m[4 * c] * m[4 * c] + m[4 * c + 1] * m[4 * c + 1] +
                     m[4 * c + 2] * m[4 * c + 2]);
}

Camera StartCamera() {
    return Camera(Matrix4::Translation(Pi, Pi, Pi));
}

// The direction the camera looks along, in node coordinates.
Vector4 ViewDirection(const Camera& camera) {
    // The camera looks along its negative z axis, the third column. w = 0 marks a direction, which
    // translations do not move.
    const Matrix4& o = camera.orientation;
    return {-o[8], -o[9], -o[10], 0.0f};
}

TEST(CameraTest, ScaleIsRemovedFromTheAxesButKeptInThePosition) {
    // The translation is leftmost, so the scale of 2 doubles the axes but leaves the position at
    // (1, 2, 3).
    Matrix4 m = Multiply(Matrix4::Translation(1.0f, 2.0f, 3.0f), Matrix4::UniformScale(2.0f));
    m = Multiply(m, Matrix4::Rotation(0.7f, 'y'));
    const Camera camera(m);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(ColumnLength(camera.orientation, c), 1.0f, 1e-6f) << "column " << c;
    }
    EXPECT_EQ(camera.position, (Vector4{1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(camera.orientation[12], 0.0f);
    EXPECT_EQ(camera.orientation[15], 1.0f);
}

TEST(CameraTest, ViewUndoesCameraToNode) {
    Camera camera = StartCamera();
    camera.RotateX(0.3f);
    camera.RotateY(-1.1f);
    // With two turns and a position off the origin, a view that merely negated the position or
    // undid the turns in the wrong order would not give the identity.
    const Matrix4 product = Multiply(camera.View(), camera.CameraToNode());
    const Matrix4 identity = Matrix4::Identity();
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(product[i], identity[i], 1e-5f) << "element " << i;
    }
    const Vector4 eye = camera.View() * camera.position;
    EXPECT_NEAR(eye.x, 0.0f, 1e-5f);
    EXPECT_NEAR(eye.z, 0.0f, 1e-5f);
}

TEST(ControlsTest, OneSecondOfWMovesPointFourUnitsForward) {
    Controls controls;
    Camera camera = StartCamera();
    controls.OnKey({KeyboardInput::W, true});
    controls.UpdateCamera(1.0f, camera, 1.0f);
    // Forward is -z for the unturned camera, so x and y have to stay exactly at their start.
    EXPECT_EQ(camera.position, (Vector4{Pi, Pi, Pi - 0.4f, 1.0f}));
}

TEST(ControlsTest, KeysMoveAlongTheCameraAxes) {
    struct Case {
        KeyboardInput::KeyCode key;
        Vector4 expected;
    };
    // Forward and back cover 0.4 in one second, sideways 0.2. F and Up must move nothing.
    const Case cases[] = {
        {KeyboardInput::W, {0.0f, 0.0f, -0.4f, 1.0f}},
        {KeyboardInput::S, {0.0f, 0.0f, 0.4f, 1.0f}},
        {KeyboardInput::A, {-0.2f, 0.0f, 0.0f, 1.0f}},
        {KeyboardInput::D, {0.2f, 0.0f, 0.0f, 1.0f}},
        {KeyboardInput::F, {0.0f, 0.0f, 0.0f, 1.0f}},
        {KeyboardInput::Up, {0.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        Controls controls;
        Camera camera(Matrix4::Identity());
        controls.OnKey({c.key, true});
        controls.UpdateCamera(1.0f, camera, 1.0f);
        EXPECT_EQ(camera.position, c.expected) << "key " << c.key;
        // After the release a further second must add nothing: movement stops with the key and
        // does not coast.
        controls.OnKey({c.key, false});
        controls.UpdateCamera(1.0f, camera, 1.0f);
        EXPECT_EQ(camera.position, c.expected) << "released key " << c.key;
    }
}

TEST(ControlsTest, OppositeKeysCancel) {
    Controls controls;
    Camera camera = StartCamera();
    controls.OnKey({KeyboardInput::W, true});
    controls.OnKey({KeyboardInput::S, true});
    controls.OnKey({KeyboardInput::A, true});
    controls.OnKey({KeyboardInput::D, true});
    controls.UpdateCamera(0.5f, camera, 3.0f);
    // Back and forth again, up to the rounding of each step.
    EXPECT_FLOAT_EQ(camera.position.x, Pi);
    EXPECT_FLOAT_EQ(camera.position.y, Pi);
    EXPECT_FLOAT_EQ(camera.position.z, Pi);
}

TEST(ControlsTest, MouseTurnsTheViewOneRadianPerThousandCounts) {
    Controls controls;
    Camera camera = StartCamera();
    // The counts add up until the next update: 600 + 400 = 1000, one radian to the right, which
    // takes the view from (0, 0, -1) to (sin 1, 0, -cos 1).
    controls.OnMouseMove({600, 0});
    controls.OnMouseMove({400, 0});
    // A time step of 0 shows that mouse turns do not depend on the time passed.
    controls.UpdateCamera(0.0f, camera, 1.0f);
    const Vector4 right = ViewDirection(camera);
    EXPECT_NEAR(right.x, std::sin(1.0f), 1e-6f);
    EXPECT_NEAR(right.y, 0.0f, 1e-6f);
    EXPECT_NEAR(right.z, -std::cos(1.0f), 1e-6f);

    // The deltas were taken: a second update turns nothing.
    const Matrix4 before = camera.orientation;
    controls.UpdateCamera(0.0f, camera, 1.0f);
    EXPECT_EQ(camera.orientation, before);

    controls.OnMouseMove({0, 500});
    controls.UpdateCamera(0.0f, camera, 1.0f);
    // 500 counts are half a radian, so y should be near -sin 0.5 = -0.479.
    EXPECT_LT(ViewDirection(camera).y, -0.4f) << "moving the mouse down looks down";
}

// The mouse thread adds while the frame thread takes: every count must be applied exactly once.
TEST(ControlsTest, MouseMovementFromAnotherThreadIsNeitherLostNorCountedTwice) {
    // 200 * 100 counts make 20 radians. A single lost or doubled event is 0.1 radian, far above
    // the tolerance of the comparison.
    constexpr int Events = 200;
    constexpr int CountsPerEvent = 100;
    Controls controls;
    Camera camera(Matrix4::Identity());
    std::atomic<bool> done = false;
    std::thread mouseThread([&] {
        for (int i = 0; i < Events; ++i) {
            controls.OnMouseMove({CountsPerEvent, 0});
        }
        done = true;
    });
    while (!done) {
        controls.UpdateCamera(0.0f, camera, 1.0f);
    }
    mouseThread.join();
    // Counts added after the loop's last update but before it saw the flag are still waiting.
    // After the join none can follow, so this update takes the rest.
    controls.UpdateCamera(0.0f, camera, 1.0f);

    const float turned = Events * CountsPerEvent / 1000.0f;
    const Vector4 direction = ViewDirection(camera);
    // Wider than in the other tests, because many small turns add up their rounding.
    EXPECT_NEAR(direction.x, std::sin(turned), 1e-3f);
    EXPECT_NEAR(direction.z, -std::cos(turned), 1e-3f);
}

}  // namespace
