/*
 * Checks the editor's preview with simulated mouse and keyboard input, first the canvas by itself,
 * then the whole window over a world that holds one symbol. The canvas fixture records key, motion
 * and button events into plain lists through listener connections, and its input tests compare
 * those lists with what was sent. Input and drawing go through the event loop and a render thread,
 * so results are read after pumping events until a condition holds, or for a fixed time.
 */
#include "GuiTest.h"

#include "editor/PreviewPanel.h"
#include "editor/PreviewWindow.h"
#include "editor/core/EditorText.h"
#include "editor/core/SymbolLabels.h"
#include "foundation/StandardAllocator.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "world/ToolWorldDefinition.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <utility>
#include <vector>

namespace {

using Events = std::vector<std::pair<int, bool>>;

// The preview's canvas on its own, with the test listening where the explorer core would, and
// real X input from the test extension.
class PreviewPanelTest : public GuiTest {
protected:
    // Puts the canvas above a text field that serves to take the focus away from it. The wait at
    // the end is needed because the tests work in screen coordinates, which are settled once the
    // window is shown.
    PreviewPanelTest()
        : panel(new PreviewWindow::PreviewPanel(frame)),
          elsewhere(new wxTextCtrl(frame, wxID_ANY)),
          keyListener(
              &panel->Keyboard(),
              [this](const KeyboardInput::KeyEvent& e) { keys.emplace_back(e.key, e.pressed); }),
          moveListener(&panel->GatedMouse(),
                       [this](const MouseInput::MoveEvent& e) { moves.emplace_back(e.dx, e.dy); }),
          buttonListener(&panel->GatedMouse(), [this](const MouseInput::ButtonEvent& e) {
              buttons.emplace_back(e.button, e.pressed);
          }) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        sizer->Add(elsewhere, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        EXPECT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen(); }));
    }

    wxPoint OnCanvas(int x, int y) const { return panel->ClientToScreen(wxPoint(x, y)); }

    // Pumps a little longer after the pointer has arrived, because the new position can be
    // readable before the motion event has gone through the panel's handlers.
    void MoveTo(const wxPoint& point) {
        simulator.MouseMove(point);
        PumpUntil([&] { return wxGetMousePosition() == point; }, 5.0);
        PumpFor(0.1);
    }

    // The listeners attach to the panel and write into the three lists, so they are declared after
    // both: members are built in this order and destroyed in reverse.
    PreviewWindow::PreviewPanel* panel;
    wxTextCtrl* elsewhere;
    Events keys;
    std::vector<std::pair<int, int>> moves;
    Events buttons;
    KeyboardInput::KeyListenerConnection keyListener;
    MouseInput::MoveListenerConnection moveListener;
    MouseInput::ButtonListenerConnection buttonListener;
    wxUIActionSimulator simulator;
};

TEST_F(PreviewPanelTest, TheMouseReachesTheCoreOnlyBetweenLeftPressAndRelease) {
    MoveTo(OnCanvas(100, 100));
    MoveTo(OnCanvas(130, 90));
    EXPECT_TRUE(moves.empty()) << "motion without a button passed the gate";

    simulator.MouseDown();
    PumpFor(0.2);
    MoveTo(OnCanvas(150, 100));
    // Outside the canvas the capture keeps the motion coming.
    MoveTo(wxPoint(panel->GetScreenRect().GetRight() + 40, OnCanvas(0, 100).y));
    simulator.MouseUp();
    PumpFor(0.2);
    MoveTo(OnCanvas(60, 60));

    EXPECT_EQ(buttons, (Events{{MouseInput::LeftButton, true}}))
        << "the press passes the gate, the release does not";
    ASSERT_FALSE(moves.empty());
    // The steps add up to the distance from the press to the end of the drag, however many events
    // carried it. With the canvas from x = 10 to 409 on screen, the press is at 140 and the drag
    // goes to 160 and 449: 20 + 289 = 309. Motion let through after the release would change the
    // sum.
    int dx = 0;
    for (const auto& move : moves) {
        dx += move.first;
    }
    EXPECT_EQ(dx, panel->GetScreenRect().GetRight() + 40 - OnCanvas(130, 0).x);
    EXPECT_FALSE(panel->HasCapture());
}

TEST_F(PreviewPanelTest, HeldKeysAreReleasedWhenTheCanvasLosesTheFocus) {
    panel->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return panel->HasFocus(); }));
    simulator.KeyDown('W');
    ASSERT_TRUE(PumpUntil([&] { return !keys.empty(); }));
    // W is still held down here, so the second event has to come from the loss of focus.
    elsewhere->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return keys.size() == 2; }));
    simulator.KeyUp('W');
    PumpFor(0.2);
    EXPECT_EQ(keys[0], std::make_pair(static_cast<int>(KeyboardInput::W), true));
    EXPECT_EQ(keys[1], std::make_pair(static_cast<int>(KeyboardInput::W), false));
}

TEST_F(PreviewPanelTest, TheContextIsHandedOverOnceShownAndFollowsTheCanvasSize) {
    ASSERT_TRUE(PumpUntil([&] { return panel->Graphics().IsDrawing(); }));
    EXPECT_TRUE(panel->Graphics().Thread().HasContext());
    frame->SetClientSize(500, 300);
    frame->Layout();
    EXPECT_TRUE(PumpUntil([&] {
        return panel->Graphics().GetWidth() == panel->GetClientSize().GetWidth() &&
               panel->Graphics().GetHeight() == panel->GetClientSize().GetHeight();
    }));
}

class PreviewWindowTest : public GuiTest {
protected:
    PreviewWindowTest()
        : fetcher(20000000),
          resources(&StandardAllocator::Instance(), 100000000, fetcher),
          world(&resources) {
        world.AddSymbol("Only");
    }

    FileFetcher fetcher;
    ResourceManager resources;
    ToolWorldDefinition world;
};

TEST_F(PreviewWindowTest, EscapeClosesAndEachOpeningRunsAFreshCore) {
    for (int opening = 0; opening < 2; ++opening) {
        // A local object: each round ends with the window destroyed, and the next builds a new one
        // over the same world.
        PreviewWindow preview(frame, &world);
        EXPECT_EQ(preview.GetTitle(), EditorText::previewTitle);
        EXPECT_EQ(preview.GetSize(), wxSize(800, 600));
        preview.Show();
        ASSERT_TRUE(PumpUntil([&] {
            return preview.Panel()->Graphics().Thread().FramesDrawn() > 0;
        })) << "the core drew nothing";
        preview.Panel()->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return preview.Panel()->HasFocus(); }));
        wxUIActionSimulator().Char(WXK_ESCAPE);
        EXPECT_TRUE(PumpUntil([&] { return !preview.IsShown(); })) << "Escape left it open";
    }
    EXPECT_EQ(world.Symbols().size(), 1u);
}

TEST_F(PreviewWindowTest, ASymbolDrawnWithoutItsModelIsNamedBelowThePicture) {
    {
        PreviewWindow preview(frame, &world);
        EXPECT_EQ(preview.MissingModelsText(), nullptr) << "nothing to say";
    }
    // Set before the second window is built, since its text is read right after construction,
    // without showing it.
    world.SetModel(world.FindSymbol("Only"), "/nowhere/only.obj");
    PreviewWindow preview(frame, &world);
    ASSERT_NE(preview.MissingModelsText(), nullptr);
    const std::string missing = SymbolLabels::MissingModelsLine({world.FindSymbol("Only")});
    // Keeps the comparison below from passing on two empty texts.
    EXPECT_NE(missing, "");
    EXPECT_EQ(preview.MissingModelsText()->GetLabel(), missing);
}

}  // namespace
