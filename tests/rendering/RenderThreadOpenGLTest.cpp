/*
 * Runs a RenderThread on an EGL off-screen surface and checks a captured picture from end to end.
 * One unlit red rectangle is drawn over a blue background, the capture is written as a PNG, and
 * the file is read back to compare its size and two opposite corners.
 */
#include "rendering/RenderThread.h"

#include "PngPicture.h"
#include "SquareModels.h"
#include "models/Model.h"
#include "platform/egl/EGLRenderSurface.h"
#include "rendering/GraphicsFrame.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace {

// Width and height differ, so swapping them would fail the size checks.
constexpr int pictureWidth = 8;
constexpr int pictureHeight = 6;

// The explorer's off-screen surface, which counts what it presents.
class OffscreenSurface : public EGLRenderSurface {
public:
    OffscreenSurface() : EGLRenderSurface(pictureWidth, pictureHeight) {}
    void Present() override { ++presented; }

    // Atomic because Present is called by the render thread while the test reads the count from
    // its own.
    std::atomic<int> presented{0};
};

// The upper half of the view red, over a blue clear colour: the file's first row must be red.
TEST(RenderThreadOpenGLTest, ACaptureIsTheDrawnViewWithItsTopRowFirst) {
    ModelMaterial red;
    red.ambient = {1.0f, 0.0f, 0.0f, 1.0f};
    // With diffuse black and lighting off, the expected red can only come from the ambient colour.
    red.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    const Model::Mesh upperHalf = Rectangle(-1.0f, 0.0f, 1.0f, 1.0f, &red);

    GraphicsFrame frame(4, 4);
    frame.SetClearColour({0.0f, 0.0f, 1.0f});
    DrawItem item;
    // Moves the rectangle from z = 0 to z = -1, in front of the viewer and inside the projection's
    // depth range of 0.1 to 10.
    item.matrixIndex = frame.AddMatrix(Matrix4::Translation(0.0f, 0.0f, -1.0f));
    item.mesh = &upperHalf;
    item.material = &red;
    item.lighting = false;
    frame.AddDrawItem(item);

    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("render-thread-gl-" + std::to_string(getpid()) + ".png");
    OffscreenSurface surface;
    std::promise<std::string> captured;
    {
        // The inner scope ends the render thread before the results are checked; the frame,
        // surface and promise are declared outside and outlive it.
        RenderThread context(surface, pictureWidth, pictureHeight, RenderThread::Start::Now, 1);
        ASSERT_TRUE(context.HasContext());
        EXPECT_FALSE(context.IsPaced());
        context.Capture(1, path.string(),
                        [&](const std::string& error) { captured.set_value(error); });
        context.RenderFrame(&frame, Matrix4::Orthographic(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f));
    }
    EXPECT_EQ(captured.get_future().get(), "");
    EXPECT_EQ(surface.presented, 1);
    const PngPicture picture = ReadPng(path);
    std::filesystem::remove(path);
    ASSERT_EQ(picture.width, pictureWidth);
    ASSERT_EQ(picture.height, pictureHeight);
    const std::uint8_t* top = picture.Pixel(0, 0);
    // The rectangle covers y from 0 to 1, the upper three of six rows, so the last pixel of row 5
    // shows the clear colour.
    const std::uint8_t* bottom = picture.Pixel(pictureWidth - 1, pictureHeight - 1);
    EXPECT_EQ(std::vector<int>(top, top + 3), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(std::vector<int>(bottom, bottom + 3), (std::vector<int>{0, 0, 255}));
}

}  // namespace
