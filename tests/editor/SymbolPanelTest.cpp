/*
 * Clicks through the symbol panel and compares its labels and lists with the world behind it. One
 * fixture builds a world of two symbols in memory, shows a panel for one of them, then changes the
 * world through the panel's buttons or directly and expects the panel to follow. Modal dialogs are
 * answered by expectation classes, handed to wxTEST_DIALOG together with the action that opens the
 * dialog. A second fixture opens a copied example world in the main frame, where the selected
 * symbol decides which panel is shown. The panel has to go before the world it listens to.
 */
#include "editor/SymbolPanel.h"

#include "GuiTest.h"
#include "editor/GetThresholdDialog.h"
#include "editor/MainSystemFrame.h"
#include "editor/ProductionControlPanel.h"
#include "editor/ProductionEditDialog.h"
#include "editor/core/EditHistory.h"
#include "editor/core/SymbolLabels.h"
#include "editor/wx/ErrorWall.h"
#include "foundation/StandardAllocator.h"
#include "rendering/GraphicsFrame.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/support/SourceFolders.h"
#include "tests/world/ScratchFolder.h"
#include "world/ToolWorldDefinition.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The texts of a list's entries, in order.
std::vector<std::string> Entries(const wxListBox* list) {
    std::vector<std::string> entries;
    for (unsigned int i = 0; i < list->GetCount(); ++i) {
        entries.push_back(list->GetString(i).utf8_string());
    }
    return entries;
}

using Texts = std::vector<std::string>;

// The threshold dialog as a user would answer it: types `text` and presses OK or Cancel.
class ExpectThresholdDialog : public wxExpectModalBase<GetThresholdDialog, ExpectThresholdDialog> {
public:
    ExpectThresholdDialog(std::string initialText, std::string typed, int button = wxID_OK)
        : initialText(std::move(initialText)), typed(std::move(typed)), button(button) {}

protected:
    int OnInvoked(GetThresholdDialog* dialog) const override {
        // "panel" is the toolkit's default name for a wxPanel, so this tells a dialog opened on
        // top of the panel from one opened on top of the frame.
        EXPECT_EQ(dialog->GetParent()->GetName(), "panel");
        EXPECT_EQ(dialog->TextControl()->GetValue().utf8_string(), initialText);
        // ChangeValue replaces the text without sending a text event, unlike SetValue.
        dialog->TextControl()->ChangeValue(wxString::FromUTF8(typed));
        // The returned button becomes the result of ShowModal, so the panel's handler goes on as
        // if the user had pressed it.
        return button;
    }

private:
    std::string initialText;
    std::string typed;
    int button;
};

// The model file chooser, answered with `path` (or cancelled).
ExpectFileDialog ExpectModelChooser(const std::filesystem::path& path, int answer = wxID_OK) {
    return ExpectFileDialog(SymbolPanel::chooseModelMessage, SymbolPanel::chooseModelWildcard, path,
                            answer);
}

// Answers a dialog of any class, checking only its title. The flag lets the caller see that the
// dialog came up at all.
class ExpectDialogTitled : public wxExpectModalBase<wxDialog, ExpectDialogTitled> {
public:
    ExpectDialogTitled(std::string title, bool* shown) : title(std::move(title)), shown(shown) {}

protected:
    int OnInvoked(wxDialog* dialog) const override {
        EXPECT_EQ(dialog->GetTitle().utf8_string(), title);
        *shown = true;
        return wxID_OK;
    }

private:
    std::string title;
    // OnInvoked is const, so the result leaves through this pointer. It must point to a variable
    // that outlives the dialog.
    bool* shown;
};

// The production editor, opened for real on top of the panel: a click on its first child and
// "Dup". While it is still open, the panel's entry for the production must read `expected`.
class ExpectEditorDuplicating
    : public wxExpectModalBase<ProductionEditDialog, ExpectEditorDuplicating> {
public:
    ExpectEditorDuplicating(const wxListBox* entries, std::string expected, bool* checked)
        : entries(entries), expected(std::move(expected)), checked(checked) {}

protected:
    int OnInvoked(ProductionEditDialog* dialog) const override {
        // The test hook answers in place of ShowModal, so the dialog would stay invisible. Clicks
        // need it on screen, hence the explicit Show here and the Hide before returning.
        dialog->Show();
        EXPECT_TRUE(PumpUntil([&] { return dialog->IsShownOnScreen(); }));
        PumpFor(0.5);
        ProductionControlPanel& controls = dialog->Controls();
        // The duplicate button works on the selected child, so the click that selects the first
        // row comes first.
        ClickAt(controls.ChildList(), wxPoint(20, 8));
        Click(controls.DuplicateButton());
        // Read before the dialog returns: this proves that the entry follows each edit at once and
        // is not just refreshed when the editor closes.
        EXPECT_EQ(entries->GetString(0).utf8_string(), expected);
        *checked = true;
        dialog->Hide();
        // Even a cancelled editor keeps its edits, which the test checks after the dialog has
        // gone.
        return wxID_CANCEL;
    }

private:
    const wxListBox* entries;
    std::string expected;
    bool* checked;
};

// Holds a world with the symbols A and B and at most one panel. The destructor's body runs before
// the members are destroyed, so the world and its history still exist while the panel goes.
class SymbolPanelTest : public GuiTest {
protected:
    SymbolPanelTest() {
        a = world.AddSymbol("A");
        b = world.AddSymbol("B");
    }
    ~SymbolPanelTest() override {
        // The panel's listeners go before the world does.
        if (panel) {
            panel->Destroy();
            PumpFor(0.05);
        }
    }

    // Puts a panel for the symbol, which must not be null, into the frame and waits until it can
    // be clicked. The frame owns the panel as its child; the member only remembers it for the
    // destructor. A function that returns a value cannot use ASSERT, so a timeout is recorded and
    // the test goes on.
    SymbolPanel& ShowPanel(ToolSymbol* symbol) {
        panel = new SymbolPanel(frame, history, *symbol);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        EXPECT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen(); }));
        // The toolkit places the new controls on screen only in its next rounds of events.
        PumpFor(0.3);
        return *panel;
    }

    // Built without a resource manager: these tests look at model paths and labels and draw
    // nothing.
    ToolWorldDefinition world{nullptr};
    // Refers to the world, so it is declared after it and destroyed before it.
    EditHistory history{world};
    ToolSymbol* a;
    ToolSymbol* b;
    // Null until ShowPanel runs. A test that destroys the panel itself must reset this, or the
    // destructor would destroy it again.
    SymbolPanel* panel = nullptr;
};

TEST_F(SymbolPanelTest, NewSymbolShowsNothingTheDefaultThresholdAndEmptyLists) {
    SymbolPanel& shown = ShowPanel(a);
    const struct {
        int id;
        const char* label;
    } buttons[] = {
        {200, SymbolLabels::noModel}, {201, "Clear"}, {202, "0.02"}, {203, "Add"}, {204, "Remove"}};
    for (const auto& [id, label] : buttons) {
        const wxWindow* button = shown.FindWindow(id);
        // The loop would read the label through a null pointer if the control were not found, so
        // this check has to stop the test.
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->GetLabel(), label) << id;
    }
    for (const char* text : {"Approximate with:", "Approximation Threshold:",
                             "Double-click a production to edit it"}) {
        EXPECT_NE(shown.FindWindowByLabel(text), nullptr) << text;
    }
    EXPECT_EQ(shown.ProductionsList()->GetId(), 205);
    EXPECT_EQ(shown.UsesList()->GetId(), 206);
    EXPECT_EQ(shown.ProductionsList()->GetCount(), 0u);
    EXPECT_EQ(shown.UsesList()->GetCount(), 0u);
}

TEST_F(SymbolPanelTest, ShowsTheProductionsTheSymbolHasAndTheOnesThatUseIt) {
    ToolProduction* own = world.CreateProduction(a, FadeType::NoFade);
    world.AddChild(own, b);
    ToolProduction* user = world.CreateProduction(b, FadeType::FadeIn);
    world.AddChild(user, a);
    // The second use of A in the same production must lengthen the text of its entry, not add
    // another entry: the uses list stays at the one line "B -> A A".
    world.AddChild(user, a);
    world.SetThreshold(a, 1.0f);
    world.SetModel(a, "/worlds/models/cube.obj");

    SymbolPanel& shown = ShowPanel(a);
    EXPECT_EQ(shown.ModelButton()->GetLabel(), "cube.obj");
    EXPECT_EQ(shown.ThresholdButton()->GetLabel(), "1");
    EXPECT_EQ(Entries(shown.ProductionsList()), Texts{"A -> B"});
    EXPECT_EQ(Entries(shown.UsesList()), Texts{"B -> A A"});
    // The client data is the engine's production, not the ToolProduction that wraps it.
    EXPECT_EQ(shown.UsesList()->GetClientData(0), user->EngineProduction());
}

TEST_F(SymbolPanelTest, AddAppendsAProductionAndRemoveTakesTheSelectedOneByItsProduction) {
    SymbolPanel& shown = ShowPanel(a);
    Click(shown.AddButton());
    Click(shown.AddButton());
    ASSERT_EQ(world.Productions().size(), 2u);
    EXPECT_EQ(world.Productions()[0]->EngineProduction()->Fade(), FadeType::NoFade);
    // Two entries with the same text: only the client data tells them apart.
    EXPECT_EQ(Entries(shown.ProductionsList()), (Texts{"A ->", "A ->"}));
    // The address is kept only for comparison. It must not be followed once the production has
    // been removed.
    const Production* second = world.Productions()[1]->EngineProduction();
    EXPECT_EQ(shown.ProductionsList()->GetClientData(1), second);

    // Without a selection Remove does nothing.
    Click(shown.RemoveButton());
    EXPECT_EQ(world.Productions().size(), 2u);
    EXPECT_EQ(shown.ProductionsList()->GetCount(), 2u);

    // SetSelection sends no selection event, so Remove has to ask the list for its selection when
    // it is clicked.
    shown.ProductionsList()->SetSelection(1);
    Click(shown.RemoveButton());
    ASSERT_EQ(world.Productions().size(), 1u);
    // With equal texts, a removal that went by text could have taken the first production. The
    // survivor must not be the one that was selected.
    EXPECT_NE(world.Productions()[0]->EngineProduction(), second);
    ASSERT_EQ(shown.ProductionsList()->GetCount(), 1u);
    EXPECT_EQ(shown.ProductionsList()->GetClientData(0),
              world.Productions()[0]->EngineProduction());
}

TEST_F(SymbolPanelTest, ThresholdDialogStartsWithTheLabelAndItsValueBecomesTheThreshold) {
    SymbolPanel& shown = ShowPanel(a);
    // Each dialog must open with the text the button shows at that moment: first "0.02", then
    // "0.5" after ".5" has been accepted.
    wxTEST_DIALOG(Click(shown.ThresholdButton()), ExpectThresholdDialog("0.02", ".5"));
    EXPECT_EQ(a->EngineSymbol()->Threshold(), 0.5f);
    EXPECT_EQ(shown.ThresholdButton()->GetLabel(), "0.5");

    wxTEST_DIALOG(Click(shown.ThresholdButton()),
                  ExpectThresholdDialog("0.5", "0.1234567", wxID_CANCEL));
    // Cancel discards the typed text, so the threshold set by the first dialog stays.
    EXPECT_EQ(a->EngineSymbol()->Threshold(), 0.5f);

    wxTEST_DIALOG(Click(shown.ThresholdButton()), ExpectThresholdDialog("0.5", "0.1234567"));
    // The label carries six significant digits: 0.1234567 is shown as 0.123457.
    EXPECT_EQ(shown.ThresholdButton()->GetLabel(), "0.123457");
}

TEST_F(SymbolPanelTest, ChosenModelFileIsUsedAsGivenAndClearRemovesIt) {
    SymbolPanel& shown = ShowPanel(a);
    // A name with a backslash and an ampersand: both are ordinary characters of a file name.
    const std::string path = "/worlds/my models/a\\b&c.obj";
    wxTEST_DIALOG(Click(shown.ModelButton()), ExpectModelChooser(path));
    ASSERT_NE(a->GetModelInfo(), nullptr);
    EXPECT_EQ(a->GetModelInfo()->path, std::filesystem::path(path));
    // An ampersand in a label marks a shortcut letter, and GetLabelText strips such marks. It
    // gives back the ampersand only if the panel escaped it when setting the label.
    EXPECT_EQ(shown.ModelButton()->GetLabelText(), "a\\b&c.obj");

    wxTEST_DIALOG(Click(shown.ModelButton()), ExpectModelChooser("/worlds/other.obj", wxID_CANCEL));
    EXPECT_EQ(a->GetModelInfo()->path, std::filesystem::path(path));

    Click(shown.ClearButton());
    EXPECT_EQ(a->GetModelInfo(), nullptr);
    EXPECT_EQ(shown.ModelButton()->GetLabel(), SymbolLabels::noModel);
}

TEST_F(SymbolPanelTest, FollowsChildrenAddedAndRemovedElsewhere) {
    // This production exists before the panel does and the next one is created after it, so both
    // the first filling of the lists and the later updates are covered.
    ToolProduction* other = world.CreateProduction(b, FadeType::NoFade);
    SymbolPanel& shown = ShowPanel(a);
    ToolProduction* own = world.CreateProduction(a, FadeType::NoFade);
    EXPECT_EQ(Entries(shown.ProductionsList()), Texts{"A ->"});

    world.AddChild(other, a);
    EXPECT_EQ(Entries(shown.UsesList()), Texts{"B -> A"});
    // The added child is B, not the panel's symbol, yet the entry must change because the
    // production already uses A.
    world.AddChild(other, b);
    world.AddChild(other, a);
    EXPECT_EQ(Entries(shown.UsesList()), Texts{"B -> A B A"});
    // Children are removed by position. Taking position 0 from "A B A" leaves "B A", which still
    // uses A, so the entry stays with a new text.
    world.RemoveChild(other, 0);
    EXPECT_EQ(Entries(shown.UsesList()), Texts{"B -> B A"});
    // Position 1 of "B A" is the last use of A. The production lives on as "B -> B" but leaves the
    // uses list.
    world.RemoveChild(other, 1);
    EXPECT_EQ(Entries(shown.UsesList()), Texts{});

    // A production of the symbol that uses the symbol itself stands in both lists.
    world.AddChild(own, b);
    world.AddChild(own, a);
    EXPECT_EQ(Entries(shown.ProductionsList()), Texts{"A -> B A"});
    EXPECT_EQ(Entries(shown.UsesList()), Texts{"A -> B A"});
    world.RemoveChild(own, 0);
    EXPECT_EQ(Entries(shown.ProductionsList()), Texts{"A -> A"});
    EXPECT_EQ(Entries(shown.UsesList()), Texts{"A -> A"});
    // One removal has to clear the entry from both lists.
    world.RemoveProduction(own);
    EXPECT_EQ(Entries(shown.ProductionsList()), Texts{});
    EXPECT_EQ(Entries(shown.UsesList()), Texts{});

    // Another symbol's changes leave the labels alone.
    world.SetThreshold(b, 0.5f);
    EXPECT_EQ(shown.ThresholdButton()->GetLabel(), "0.02");
    world.SetThreshold(a, 0.25f);
    EXPECT_EQ(shown.ThresholdButton()->GetLabel(), "0.25");
}

TEST_F(SymbolPanelTest, EntryFollowsTheProductionEditorWhileItIsOpen) {
    ToolProduction* own = world.CreateProduction(a, FadeType::NoFade);
    world.AddChild(own, b);
    SymbolPanel& shown = ShowPanel(a);
    bool checked = false;
    // The wait belongs inside the action given to wxTEST_DIALOG: the dialog opens only when the
    // double-click is processed, and the expectation holds only while that action runs.
    const auto doubleClick = [&] {
        DoubleClickAt(shown.ProductionsList(), wxPoint(20, 8));
        PumpUntil([&] { return checked; });
    };
    wxTEST_DIALOG(doubleClick(),
                  ExpectEditorDuplicating(shown.ProductionsList(), "A -> B B", &checked));
    EXPECT_TRUE(checked);
    // Closing the editor keeps what it changed.
    EXPECT_EQ(own->Transforms().size(), 2u);
    EXPECT_EQ(shown.ProductionsList()->GetString(0), "A -> B B");
}

TEST_F(SymbolPanelTest, DoubleClickOnEitherListOpensTheProductionEditor) {
    ToolProduction* own = world.CreateProduction(a, FadeType::NoFade);
    // With A as its own child, the one production stands in both lists, so each has a first row to
    // double-click.
    world.AddChild(own, a);
    SymbolPanel& shown = ShowPanel(a);
    for (wxListBox* list : {shown.ProductionsList(), shown.UsesList()}) {
        bool opened = false;
        const auto doubleClick = [&] {
            DoubleClickAt(list, wxPoint(20, 8));
            PumpUntil([&] { return opened; });
        };
        wxTEST_DIALOG(doubleClick(),
                      ExpectDialogTitled(SymbolPanel::productionEditorTitle, &opened));
        EXPECT_TRUE(opened) << list->GetId();
    }
}

TEST_F(SymbolPanelTest, ErrorInAHandlerIsShownAndThePanelGoesOn) {
    SymbolPanel& shown = ShowPanel(a);
    // Makes any change to a symbol throw while the click handler is still at work. The symbol has
    // no model, so the test also relies on Clear announcing a change when there is nothing to
    // clear.
    ToolWorldDefinition::SymbolNotice failing(world.SymbolChanged(), [](const ToolSymbol*) {
        throw std::runtime_error("the disk is full");
    });
    bool shownError = false;
    const auto clear = [&] {
        Click(shown.ClearButton());
        PumpUntil([&] { return shownError; });
    };
    wxTEST_DIALOG(clear(), ExpectMessage("the disk is full", ErrorWall::caption, &shownError));
    EXPECT_TRUE(shownError);
}

// Has no expectations of its own: a listener left behind would reach into the destroyed panel when
// the world changes, and the run would crash or a sanitizer would report it.
TEST_F(SymbolPanelTest, DestroyedPanelNoLongerListens) {
    ShowPanel(a);
    panel->Destroy();
    // Keeps the fixture's destructor from destroying the panel a second time.
    panel = nullptr;
    PumpFor(0.05);
    ToolProduction* production = world.CreateProduction(a, FadeType::NoFade);
    world.AddChild(production, a);
    world.SetThreshold(a, 1.0f);
    world.RemoveProduction(production);
}

// A model file that cannot be read still becomes the model: its name shows and drawing the
// symbol draws nothing.
TEST(SymbolPanelModelTest, UnreadableModelBecomesTheModelAndDrawsNothing) {
    const ScratchFolder directory("tessary-panel");
    const std::filesystem::path broken = directory.Path() / "broken.obj";
    // The face names vertices 2 and 3, but the file has only one vertex. The temporary stream
    // closes at the end of this statement, so the text is on disk before the panel reads it.
    std::ofstream(broken) << "v 0 0 0\nf 1 2 3\n";
    {
        FileFetcher fetcher(20000000);
        ResourceManager resources(&StandardAllocator::Instance(), 100000000, fetcher);
        ToolWorldDefinition world(&resources);
        EditHistory history(world);
        ToolSymbol* symbol = world.AddSymbol("A");
        auto* frame = new wxFrame(nullptr, wxID_ANY, "GUI test");
        auto* panel = new SymbolPanel(frame, history, *symbol);
        frame->Show();
        // Covers a file with bad content and one that does not exist. The second is chosen while
        // the first is still the symbol's model.
        for (const std::filesystem::path& path : {broken, directory.Path() / "missing.obj"}) {
            wxTEST_DIALOG(Click(panel->ModelButton()), ExpectModelChooser(path));
            EXPECT_EQ(panel->ModelButton()->GetLabel(), path.filename().string());
            GraphicsFrame drawn(16, 16);
            const Matrix4 modelView = Matrix4::Identity();
            symbol->EngineSymbol()->Draw(&drawn, &modelView, 1.0f, 0, false);
            EXPECT_EQ(drawn.ItemCount(), 0u);
        }
        // The toolkit puts off deleting a top-level window until it handles events again. The
        // pumping below gets that done before the world and the resource manager go out of scope.
        panel->Destroy();
        frame->Destroy();
        PumpFor(0.05);
    }
}

// The panel inside the main frame, on a copy of an example world.
class SymbolPanelInFrameTest : public testing::Test {
protected:
    SymbolPanelInFrameTest() {
        // The world is opened from a scratch copy, with its models folder beside it, so that the
        // example files stay untouched.
        const std::filesystem::path examples = ExampleWorldsFolder();
        std::filesystem::copy(examples / "models", folder.Path() / "models",
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(examples / "self-similar.tsy",
                                   folder.Path() / "self-similar.tsy");
        frame = new MainSystemFrame(&resources);
        frame->Show();
        frame->OpenWorld(folder.Path() / "self-similar.tsy");
        EXPECT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen(); }));
        PumpFor(0.3);
    }
    ~SymbolPanelInFrameTest() override {
        // The frame lets its world go when it closes, before the resource manager goes.
        frame->Close(true);
        PumpFor(0.05);
    }

    wxListBox* SymbolList() const {
        return static_cast<wxListBox*>(frame->FindWindow(MainSystemFrame::SymbolListId));
    }

    // Clicks the symbol list's entry `index` where the list shows it, once the list does.
    void ClickSymbolEntry(int index) {
        // Scans downwards at x = 20 for the first pixel row that belongs to the entry. With rows
        // 20 pixels high, entry 2 would be found at y = 40 and clicked at y = 44.
        wxListBox* list = SymbolList();
        int row = -1;
        const auto findRow = [&] {
            for (int y = 0; y < list->GetClientSize().y; ++y) {
                if (list->HitTest(wxPoint(20, y)) == index) {
                    row = y;
                    return true;
                }
            }
            return false;
        };
        // ASSERT leaves only this helper, not the calling test, which goes on to its own checks.
        ASSERT_TRUE(PumpUntil(findRow)) << "no row for entry " << index;
        // A few pixels into the row, clear of its edge.
        ClickAt(list, wxPoint(20, row + 4));
        EXPECT_TRUE(PumpUntil([&] { return list->GetSelection() == index; }));
    }

    // Waits until the frame shows the panel of `symbol`.
    SymbolPanel* PanelOf(const ToolSymbol* symbol) const {
        // The result of the wait is ignored because the next line tests the same condition again.
        // After a timeout the caller gets null, not the panel of some other symbol.
        PumpUntil([&] { return ShownPanel() && &ShownPanel()->Symbol() == symbol; });
        return ShownPanel() && &ShownPanel()->Symbol() == symbol ? ShownPanel() : nullptr;
    }

    // Null when the frame shows no panel, and also when what it shows is not a SymbolPanel.
    SymbolPanel* ShownPanel() const { return dynamic_cast<SymbolPanel*>(frame->SymbolPanel()); }

    // Members are destroyed in reverse order: the resource manager goes before the fetcher it
    // uses, and the folder with the files goes last.
    ScratchFolder folder{"tessary-panel-frame"};
    FileFetcher fetcher{20000000};
    ResourceManager resources{&StandardAllocator::Instance(), 100000000, fetcher};
    // Not deleted here: the frame destroys itself after Close, once events are pumped.
    MainSystemFrame* frame;
};

TEST_F(SymbolPanelInFrameTest, SelectingASymbolShowsItsPanelAndAnotherSelectionReplacesIt) {
    ASSERT_EQ(SymbolList()->GetString(0), "Cube");
    ClickSymbolEntry(0);
    SymbolPanel* cube = PanelOf(frame->World().FindSymbol("Cube"));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->ModelButton()->GetLabel(), "cube.obj");
    EXPECT_EQ(cube->ThresholdButton()->GetLabel(), "0.02");
    const std::string cubeProduction = "Cube -> Cube Cube Cube Cube Cube Cube Cube Cube Orb";
    EXPECT_EQ(Entries(cube->ProductionsList()), Texts{cubeProduction});
    // Cube is among its own children, so its production is listed here as well as above. The extra
    // parentheses keep the comma between the texts from splitting the macro's arguments.
    EXPECT_EQ(
        Entries(cube->UsesList()),
        (Texts{cubeProduction, "Orb -> Cube Pyramid Pyramid Pyramid Pyramid Pyramid Pyramid"}));

    // The first panel is replaced from here on, so the pointer to it must not be used any more.
    ClickSymbolEntry(2);
    SymbolPanel* pyramid = PanelOf(frame->World().FindSymbol("Pyramid"));
    ASSERT_NE(pyramid, nullptr);
    EXPECT_EQ(pyramid->ModelButton()->GetLabel(), "pyramid.obj");
    EXPECT_EQ(pyramid->ThresholdButton()->GetLabel(), "0.03");
}

TEST_F(SymbolPanelInFrameTest, RemovingTheShownSymbolRemovesItsPanel) {
    ToolSymbol* lone = frame->World().AddSymbol("Lone");
    // The example has three symbols, so the new one is entry 3. It must be selected first, since
    // the remove button acts on the selection.
    ClickSymbolEntry(3);
    ASSERT_NE(PanelOf(lone), nullptr);
    Click(frame->FindWindow(MainSystemFrame::RemoveSymbolId));
    // Asks the frame directly, because ShownPanel would also be null for a panel of another class.
    EXPECT_TRUE(PumpUntil([&] { return frame->SymbolPanel() == nullptr; }));
    EXPECT_EQ(frame->World().FindSymbol("Lone"), nullptr);
    // The world goes on changing without the panel.
    ToolSymbol* cube = frame->World().FindSymbol("Cube");
    // These changes would reach the removed panel if it were still listening.
    frame->World().SetThreshold(cube, 0.5f);
    frame->World().CreateProduction(cube, FadeType::NoFade);
}

}  // namespace
