#include "GuiTest.h"

#include "XClient.h"
#include "editor/EditPanel.h"
#include "editor/ProductionControlPanel.h"
#include "editor/ProductionEditDialog.h"
#include "editor/QuadViewPanel.h"
#include "editor/core/EditHistory.h"
#include "editor/core/TransformModifier.h"
#include "foundation/StandardAllocator.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/support/SourceFolders.h"
#include "tests/world/ScratchFolder.h"
#include "world/ToolWorldDefinition.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t grey = 0x999999;
constexpr std::uint32_t magenta = 0xFF00FF;
// The orb in the middle of the example's cube production; the eight cubes fill its corners.
constexpr int orb = 8;

int ThreadCount() {
    return static_cast<int>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

class ProductionEditDialogTest : public GuiTest {
protected:
    void SetUp() override {
        fetcher = std::make_unique<FileFetcher>(20000000);
        resources =
            std::make_unique<ResourceManager>(&StandardAllocator::Instance(), 100000000, *fetcher);
        world = std::make_unique<ToolWorldDefinition>(resources.get(),
                                                      ExampleWorldsFolder() / "self-similar.tsy");
        history = std::make_unique<EditHistory>(*world);
        cube = world->ToolProductionOf(
            world->FindSymbol("Cube")->EngineSymbol()->OwnProductions().front());
        // Loaded before the dialog, so that the loading threads are there before it too.
        for (const auto& symbol : world->Symbols()) {
            if (const ToolSymbol::ModelInfo* info = symbol->GetModelInfo()) {
                info->model.Get();
            }
        }
    }

    void TearDown() override {
        CloseDialog();
        history.reset();
        world.reset();
        resources.reset();
        fetcher.reset();
    }

    // Shows the dialog as a modal run would, without blocking the test, and waits until every
    // view has drawn.
    void OpenDialog() {
        dialog = new ProductionEditDialog(frame, *history, *cube);
        dialog->Show();
        ASSERT_TRUE(PumpUntil([&] {
            for (int i = 0; i < QuadViewPanel::views; ++i) {
                if (View(i).Graphics().Thread().FramesDrawn() == 0) {
                    return false;
                }
            }
            return true;
        }));
    }

    void CloseDialog() {
        if (dialog != nullptr) {
            dialog->Destroy();
            dialog = nullptr;
            PumpFor(0.05);
        }
    }

    EditPanel& View(int index) { return dialog->Views().View(index); }

    // Waits until the view's render thread has drawn what was handed to it so far.
    void Settle(int index) {
        const auto target = View(index).Graphics().Thread().FramesDrawn() + 1;
        View(index).Render();
        PumpUntil([&] { return View(index).Graphics().Thread().FramesDrawn() >= target; });
        PumpFor(0.1);
    }

    std::vector<std::uint32_t> Pixels(int index) {
        Settle(index);
        XClient client(GuiTestDisplay());
        return client.Pixels(View(index).GetXWindow());
    }

    static int Count(const std::vector<std::uint32_t>& pixels, std::uint32_t colour) {
        return static_cast<int>(std::count(pixels.begin(), pixels.end(), colour));
    }

    // Where a point of the production's space shows on the screen in a view.
    wxPoint OnScreen(int index, const std::array<float, 3>& point) {
        EditView& view = View(index).View();
        const Vector4 clip = view.ViewProjection() * Vector4{point[0], point[1], point[2], 1.0f};
        const int x = static_cast<int>((clip.x / clip.w + 1.0f) * 0.5f * view.Width());
        const int y = static_cast<int>((1.0f - clip.y / clip.w) * 0.5f * view.Height());
        return View(index).ClientToScreen(wxPoint(x, y));
    }

    // The pointer must have arrived before a button goes down, or the press lands elsewhere.
    void MoveTo(const wxPoint& point) {
        simulator.MouseMove(point);
        PumpUntil([&] { return wxGetMousePosition() == point; }, 5.0);
    }

    // Spaced from any earlier click, so that the two do not make a double click.
    void ClickAt(const wxPoint& point) {
        PumpFor(0.6);
        MoveTo(point);
        simulator.MouseClick();
        PumpFor(0.2);
    }

    // A right-button drag with the given modifier key held, in steps.
    void RightDrag(const wxPoint& from, const wxPoint& to, int modifier) {
        MoveTo(from);
        if (modifier != 0) {
            simulator.KeyDown(modifier);
        }
        simulator.MouseDown(wxMOUSE_BTN_RIGHT);
        PumpFor(0.05);
        constexpr int steps = 8;
        for (int i = 1; i <= steps; ++i) {
            MoveTo(from + (to - from) * i / steps);
            PumpFor(0.03);
        }
        simulator.MouseUp(wxMOUSE_BTN_RIGHT);
        if (modifier != 0) {
            simulator.KeyUp(modifier);
        }
        PumpFor(0.2);
    }

    const Transform& Stored(int child) const { return cube->Transforms()[child]; }

    ScratchFolder folder{"ostrevan-production"};
    std::unique_ptr<FileFetcher> fetcher;
    std::unique_ptr<ResourceManager> resources;
    std::unique_ptr<ToolWorldDefinition> world;
    std::unique_ptr<EditHistory> history;
    ToolProduction* cube = nullptr;
    ProductionEditDialog* dialog = nullptr;
    wxUIActionSimulator simulator;
};

TEST_F(ProductionEditDialogTest, DialogHoldsFourViewsOfTheProductionInAGrid) {
    OpenDialog();
    EXPECT_EQ(dialog->GetTitle(), ProductionEditDialog::defaultTitle);
    EXPECT_EQ(dialog->GetSize(), wxSize(800, 600));
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(dialog->HasFlag(wxMAXIMIZE_BOX));
    EXPECT_EQ(dialog->Scene().Selected(), -1);
    EXPECT_EQ(&dialog->Scene().Production(), cube);

    const wxRect topLeft = View(0).GetScreenRect();
    const wxRect bottomRight = View(3).GetScreenRect();
    EXPECT_LT(topLeft.GetRight(), View(1).GetScreenRect().GetLeft());
    EXPECT_LT(topLeft.GetBottom(), View(2).GetScreenRect().GetTop());
    EXPECT_EQ(bottomRight.GetLeft(), View(1).GetScreenRect().GetLeft());
    EXPECT_EQ(bottomRight.GetTop(), View(2).GetScreenRect().GetTop());
    for (int i = 0; i < QuadViewPanel::views; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(View(i).GetBackgroundColour(), wxColour(255, 0, 0));
        EXPECT_EQ(View(i).View().Camera().orientation, quadViewHomes[i].orientation);
        EXPECT_EQ(View(i).View().Kind(), quadViewHomes[i].projection);
        const wxSize client = View(i).GetClientSize();
        EXPECT_EQ(View(i).View().Width(), client.GetWidth());
        EXPECT_EQ(View(i).Graphics().GetWidth(), client.GetWidth());
        // Grey all round, the boxes' white lines and the models' colours in between.
        const auto pixels = Pixels(i);
        EXPECT_GT(Count(pixels, grey), static_cast<int>(pixels.size()) / 4);
        EXPECT_GT(Count(pixels, 0xFFFFFF), 50);
        EXPECT_EQ(Count(pixels, magenta), 0);
    }
}

// View 1 looks up from below with +x to the right; the orb sits in the middle of it.
TEST_F(ProductionEditDialogTest, ClickSelectsAndShiftRightDragMovesUpToTheFace) {
    OpenDialog();
    const wxPoint middle = OnScreen(1, {0.5f, 0.5f, 0.5f});
    ClickAt(middle);
    ASSERT_EQ(dialog->Scene().Selected(), orb);
    EXPECT_GT(Count(Pixels(1), magenta), 50);

    const wxRect view = View(1).GetScreenRect();
    // Well past the view's edge: the drag alone would carry the orb out of the cube.
    RightDrag(middle, wxPoint(wxGetDisplaySize().GetWidth() - 1, middle.y), WXK_SHIFT);
    EXPECT_NEAR(Stored(orb).translation[0], 0.8f, 1e-3f) << "the orb's box touches x = 1";
    EXPECT_EQ(Stored(orb).translation[1], 0.5f);
    EXPECT_EQ(Stored(orb).translation[2], 0.5f);

    ClickAt(view.GetTopLeft() + wxPoint(4, 4));
    EXPECT_EQ(dialog->Scene().Selected(), -1);
    EXPECT_EQ(Count(Pixels(1), magenta), 0);
}

TEST_F(ProductionEditDialogTest, ControlRightDragScalesAndRightDragTurnsInsideTheCube) {
    OpenDialog();
    dialog->Scene().Select(orb);
    const wxPoint middle = OnScreen(2, {0.5f, 0.5f, 0.5f});
    const wxRect view = View(2).GetScreenRect();
    RightDrag(middle + wxPoint(-60, -40), middle + wxPoint(80, 30), 0);
    EXPECT_LT(std::abs(Stored(orb).rotation[3]), 0.9999f) << "the orb turned";
    RightDrag(middle, wxPoint(view.GetRight() + 100, middle.y), WXK_CONTROL);
    EXPECT_GT(Stored(orb).scale, 0.5f);

    dialog->Scene().Select(0);
    RightDrag(middle, middle + wxPoint(120, 90), 0);
    const fs::path saved = folder.Path() / "saved.tsy";
    world->Save(saved);
    ToolWorldDefinition reloaded(nullptr, saved);
    const ToolProduction* production = reloaded.ToolProductionOf(
        reloaded.FindSymbol("Cube")->EngineSymbol()->OwnProductions().front());
    for (const Transform& child : production->Transforms()) {
        EXPECT_TRUE(InsideUnitCube(child));
    }
    EXPECT_EQ(production->Transforms(), cube->Transforms());
}

TEST_F(ProductionEditDialogTest, DoubleClickRestoresTheHomeView) {
    OpenDialog();
    EditView& view = View(0).View();
    const wxPoint middle = View(0).ClientToScreen(wxPoint(view.Width() / 2, view.Height() / 2));
    MoveTo(middle);
    simulator.MouseDown();
    for (int i = 1; i <= 5; ++i) {
        MoveTo(middle + wxPoint(10 * i, 5 * i));
        PumpFor(0.03);
    }
    simulator.MouseUp();
    PumpFor(0.2);
    ASSERT_NE(view.Camera().orientation, quadViewHomes[0].orientation) << "the drag orbits";
    PumpFor(0.6);
    DoubleClickAt(&View(0), wxPoint(view.Width() / 2, view.Height() / 2));
    EXPECT_EQ(view.Camera().orientation, quadViewHomes[0].orientation);
    EXPECT_EQ(view.Zoom(), 1.0f);
}

// The controls beside the views share the views' selection and choose what they draw.
TEST_F(ProductionEditDialogTest, PickInAViewSelectsInTheListAndNoneWithoutBoxesDrawsTheParentBox) {
    OpenDialog();
    ProductionControlPanel& controls = dialog->Controls();
    EXPECT_EQ(controls.ChildList()->GetCount(), cube->Transforms().size());
    EXPECT_FALSE(controls.DuplicateButton()->IsEnabled());
    ClickAt(OnScreen(1, {0.5f, 0.5f, 0.5f}));
    ASSERT_EQ(dialog->Scene().Selected(), orb);
    EXPECT_EQ(controls.ChildList()->GetSelection(), orb);
    EXPECT_TRUE(controls.DuplicateButton()->IsEnabled());
    EXPECT_EQ(controls.PositionField(0)->GetValue(), "0.5");

    Click(controls.ModeButton(2));
    Click(controls.BoxesCheck());
    ASSERT_FALSE(dialog->Scene().BoundingBoxes());
    for (int i = 0; i < QuadViewPanel::views; ++i) {
        SCOPED_TRACE(i);
        // Grey, and the parent box's white, red, green and blue edges.
        const auto pixels = Pixels(i);
        int others = static_cast<int>(pixels.size());
        for (const std::uint32_t colour : {grey, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu}) {
            others -= Count(pixels, colour);
        }
        EXPECT_EQ(others, 0);
        EXPECT_GT(Count(pixels, 0xFFFFFF), 50);
    }
}

// Each view has a render thread of its own; closing the dialog joins all four.
TEST_F(ProductionEditDialogTest, AtItsMinimumSizeNoControlOverlapsAnother) {
    OpenDialog();
    const wxSize least = dialog->GetMinClientSize();
    EXPECT_GE(least.x, 500);
    dialog->SetClientSize(wxSize(1, 1));
    dialog->Layout();
    ASSERT_TRUE(PumpUntil([&] { return dialog->GetClientSize() == least; }))
        << dialog->GetClientSize().x << "x" << dialog->GetClientSize().y;
    PumpFor(0.3);

    std::vector<wxWindow*> controls = LeafControls(&dialog->Controls());
    controls.push_back(&View(0));
    ASSERT_GT(controls.size(), 20u);
    EXPECT_EQ(FirstOverlap(controls), "");
    // The column scrolls what the dialog's height cannot show; the list keeps three rows.
    EXPECT_GE(dialog->Controls().ChildList()->GetSize().y,
              3 * dialog->Controls().ChildList()->GetCharHeight());
}

TEST_F(ProductionEditDialogTest, EscapeClosesTheDialog) {
    OpenDialog();
    View(0).SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return View(0).HasFocus(); }));
    simulator.Char(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !dialog->IsShown(); }));
}

TEST_F(ProductionEditDialogTest, ClosingEndsTheFourRenderThreads) {
    // A first opening loads the children's models, which starts the engine's loading threads
    // for good; only the views' render threads may come and go with the dialog.
    OpenDialog();
    CloseDialog();
    const int before = ThreadCount();
    OpenDialog();
    EXPECT_EQ(ThreadCount(), before + QuadViewPanel::views);
    CloseDialog();
    EXPECT_EQ(ThreadCount(), before);
}

}  // namespace
