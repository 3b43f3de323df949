/*
 * Runs the graphics context on a real OpenGL canvas in a shown window. Frames handed over before
 * StartDrawing are dropped, and later ones are counted by the context's thread, so the test pumps
 * events until the count arrives. The canvas has to be on screen before drawing starts, which is
 * why the tests wait for that first.
 */
#include "GuiTest.h"

#include "editor/wx/wxWidgetGraphicsContext.h"
#include "rendering/GraphicsFrame.h"

#include <wx/glcanvas.h>

namespace {

class wxWidgetGraphicsContextTest : public GuiTest {
protected:
    wxWidgetGraphicsContextTest() {
        // The canvas is a child of the frame, which destroys it; the fixture must not delete it.
        canvas = new wxGLCanvas(frame, wxWidgetGraphicsContext::CanvasAttributes(), wxID_ANY,
                                wxDefaultPosition, wxSize(320, 240));
    }

    wxGLCanvas* canvas;
};

TEST_F(wxWidgetGraphicsContextTest, FramesBeforeTheStartAreDroppedAndDrawnAfterIt) {
    GraphicsFrame frameToDraw(GraphicsFrame::explorerCapacities.matrices, 16);
    wxWidgetGraphicsContext context(canvas, wxWidgetGraphicsContext::unpaced);
    EXPECT_EQ(context.GetWidth(), 320);
    EXPECT_EQ(context.GetHeight(), 240);

    // Not started: the frame is dropped at once, its render lock untouched.
    context.RenderFrame(&frameToDraw, Matrix4::Identity());
    EXPECT_EQ(context.Thread().FramesDrawn(), 0u);

    ASSERT_TRUE(PumpUntil([&] { return canvas->IsShownOnScreen(); }));
    context.StartDrawing();
    EXPECT_TRUE(context.IsDrawing());
    EXPECT_TRUE(context.Thread().HasContext()) << "no OpenGL context on the canvas";
    context.RenderFrame(&frameToDraw, Matrix4::Identity());
    // Exactly one: the frame dropped earlier must not turn up late.
    EXPECT_TRUE(PumpUntil([&] { return context.Thread().FramesDrawn() == 1; }));
}

TEST_F(wxWidgetGraphicsContextTest, ANewSizeShowsAtOnceAndAnEmptyCanvasKeepsOnePixel) {
    ASSERT_TRUE(PumpUntil([&] { return canvas->IsShownOnScreen(); }));
    wxWidgetGraphicsContext context(canvas, wxWidgetGraphicsContext::paced);
    context.StartDrawing();
    // A height of 0 is raised to 1, so that width / height never divides by zero.
    context.ResizeViewport(640, 0);
    EXPECT_EQ(context.GetWidth(), 640);
    EXPECT_EQ(context.GetHeight(), 1);
    context.ResizeViewport(0, 0);
    EXPECT_EQ(context.GetWidth(), 1);
    EXPECT_EQ(context.GetHeight(), 1);
}

}  // namespace
