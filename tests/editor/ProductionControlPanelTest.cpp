/*
 * Operates the production editor's control panel with simulated clicks and keys, then reads the
 * outcome back from the production, the scene and the controls themselves. A panel test first adds
 * its children to the world, then calls ShowPanel, which builds the scene and the panel over them.
 * The selection lives in the scene and is shared with the list, and undoing a step in the history
 * has to show up in the panel as well. The add dialog and the messages are modal, so their answers
 * are set up around the click that opens them. A smaller fixture at the end tests the add dialog
 * without a panel.
 */
#include "editor/ProductionControlPanel.h"

#include "GuiTest.h"
#include "editor/AddRSSymbolDialog.h"
#include "editor/ProductionEditDialog.h"
#include "editor/core/EditHistory.h"
#include "editor/core/ProductionEditCommands.h"
#include "editor/core/ProductionEditScene.h"
#include "rendering/GraphicsFrame.h"
#include "world/ToolWorldDefinition.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

const char* const positionMessage = ProductionEditCommands::invalidPositionMessage;
const char* const scaleMessage = ProductionEditCommands::invalidScaleMessage;

// Keeps the list's order and its duplicates, so comparing the result checks where an entry stands
// as well as its name.
Texts Entries(const wxListBox* list) {
    Texts entries;
    for (unsigned int i = 0; i < list->GetCount(); ++i) {
        entries.push_back(list->GetString(i).utf8_string());
    }
    return entries;
}

// Types into a field the way a user replaces its text.
void Type(wxTextCtrl* field, const std::string& text) {
    field->SetFocus();
    // With the old text selected, the first key replaces it; otherwise "0.9" would be added to
    // what the field already holds.
    field->SelectAll();
    wxUIActionSimulator().Text(text.c_str());
    // The keys arrive one at a time through the event loop. Going on before the whole text is
    // there would let a click on "Set" read half a number.
    EXPECT_TRUE(PumpUntil([&] { return field->GetValue().utf8_string() == text; })) << text;
}

// Clicks a list's entry where the list shows it.
void ClickEntry(wxListBox* list, int entry) {
    // Goes down the list pixel by pixel until the entry is hit, so the row height need not be
    // known. With rows 20 pixels high from y = 0, entry 1 is first hit at y = 20 and clicked at y
    // = 24, clear of the row's edge.
    for (int y = 1; y < list->GetClientSize().y; ++y) {
        if (list->HitTest(wxPoint(10, y)) == entry) {
            ClickAt(list, wxPoint(10, y + 4));
            return;
        }
    }
    ADD_FAILURE() << "entry " << entry << " is not on screen";
}

// The add dialog as a user answers it: picks an entry, then presses "Okay" or "Cancel".
class ExpectAddSymbol : public wxExpectModalBase<AddRSSymbolDialog, ExpectAddSymbol> {
public:
    ExpectAddSymbol(Texts entries, int pick, int button = wxID_OK)
        : entries(std::move(entries)), pick(pick), button(button) {}

protected:
    // Runs in place of the modal loop, and the value it returns is what ShowModal() gives to the
    // panel. The entries and the disabled button are checked before the pick, because the pick
    // changes the button.
    int OnInvoked(AddRSSymbolDialog* dialog) const override {
        EXPECT_EQ(dialog->GetTitle(), AddRSSymbolDialog::title);
        EXPECT_EQ(dialog->GetParent()->GetName(), "dialog");
        EXPECT_EQ(Entries(dialog->SymbolList()), entries);
        EXPECT_FALSE(dialog->OkayButton()->IsEnabled());
        dialog->SymbolList()->SetSelection(pick);
        // SetSelection() sends no event, so the one a user's click would cause is sent by hand;
        // the dialog enables "Okay" in answer to it.
        wxCommandEvent selected(wxEVT_LISTBOX, AddRSSymbolDialog::symbolListId);
        selected.SetEventObject(dialog->SymbolList());
        selected.SetInt(pick);
        dialog->SymbolList()->ProcessWindowEvent(selected);
        EXPECT_TRUE(dialog->OkayButton()->IsEnabled());
        return button;
    }

private:
    Texts entries;
    int pick;
    int button;
};

// The panel in a dialog of its own, over a scene of the production
// P -> C ..., as the production editor holds them.
class ProductionControlPanelTest : public GuiTest {
protected:
    // The order matters: the panel first stops listening to the world and the scene, then the
    // dialog goes with the panel in it, and the scene goes last. Destroy() leaves the deletion of
    // a dialog to the event loop, which is why events are pumped before the scene is reset.
    // Without a call to ShowPanel there is no panel and nothing to disconnect.
    ~ProductionControlPanelTest() override {
        if (panel) {
            panel->DisconnectWorldListeners();
            panel->DisconnectSceneListener();
            dialog->Destroy();
            PumpFor(0.05);
        }
        scene.reset();
    }

    static Transform At(float x, float y, float z, float scale) {
        Transform transform;
        transform.translation = {x, y, z};
        transform.scale = scale;
        return transform;
    }

    // Changes the world directly and not through the history. What AddChild returns tells
    // SetChildTransform which child to place.
    void AddChild(const Transform& transform) {
        world.SetChildTransform(production, world.AddChild(production, c), transform);
    }

    // Meant to be called once in a test, after the children are added: the destructor disconnects
    // and destroys the one panel and dialog remembered here. The dialog is shown without a modal
    // loop, so the test goes on running beside it.
    ProductionControlPanel& ShowPanel() {
        scene.emplace(history, *production);
        dialog = new wxDialog(frame, wxID_ANY, ProductionEditDialog::defaultTitle, wxPoint(0, 0),
                              wxSize(400, 600), wxDEFAULT_DIALOG_STYLE, "dialog");
        panel = new ProductionControlPanel(dialog, world, *production, *scene);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(panel, 1, wxEXPAND | wxALL, 5);
        dialog->SetSizer(sizer);
        dialog->Show();
        dialog->Layout();
        EXPECT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen(); }));
        PumpFor(0.3);
        return *panel;
    }

    // Gives a reference into the production's list, so a test that wants to compare with an
    // earlier state has to copy the transform first.
    const Transform& Stored(int index) const { return production->Transforms()[index]; }

    std::vector<wxWindow*> TransformControls() const {
        return {panel->PositionField(0),     panel->PositionField(1), panel->PositionField(2),
                panel->SetPositionButton(),  panel->ScaleField(),     panel->SetScaleButton(),
                panel->ResetRotationButton()};
    }

    // Covers what needs a selected child. "Add" is left out because it can be used without one.
    void ExpectTransformControlsEnabled(bool enabled) const {
        for (wxWindow* control : TransformControls()) {
            EXPECT_EQ(control->IsEnabled(), enabled) << control->GetId();
        }
        EXPECT_EQ(panel->DuplicateButton()->IsEnabled(), enabled);
        EXPECT_EQ(panel->RemoveButton()->IsEnabled(), enabled);
    }

    // Declared first because the symbols, the production and the history below are all made from
    // it. The symbols have no models, so no resource manager is given.
    ToolWorldDefinition world{nullptr};
    // Created in the order P, D, C, which differs from the name order the add dialog is expected
    // to show.
    ToolSymbol* p = world.AddSymbol("P");
    ToolSymbol* d = world.AddSymbol("D");
    ToolSymbol* c = world.AddSymbol("C");
    ToolProduction* production = world.CreateProduction(p, FadeOut);
    EditHistory history{world};
    std::optional<ProductionEditScene> scene;
    wxDialog* dialog = nullptr;
    ProductionControlPanel* panel = nullptr;
};

TEST_F(ProductionControlPanelTest, ControlsCarryTheirIdsLabelsAndNames) {
    ProductionControlPanel& shown = ShowPanel();
    EXPECT_EQ(shown.GetName(), "panel");
    const struct {
        int id;
        const char* label;
        const char* name;
    } controls[] = {
        {301, "Add", "button"},
        {302, "Dup", "button"},
        {303, "Remove", "button"},
        {304, "Set", "button"},
        {305, "Set", "button"},
        {306, "Reset", "button"},
        {307, "Approximations", "radioButton"},
        {308, "Wireframe", "radioButton"},
        {309, "None", "radioButton"},
        {311, "Draw Bounding Boxes", "check"},
    };
    for (const auto& control : controls) {
        const wxWindow* window = shown.FindWindow(control.id);
        ASSERT_NE(window, nullptr) << control.id;
        EXPECT_EQ(window->GetLabel(), control.label) << control.id;
        EXPECT_EQ(window->GetName(), control.name) << control.id;
    }
    // The list and the fade box have no label to compare, so their ids are checked by finding the
    // same window.
    EXPECT_EQ(shown.FindWindow(300), shown.ChildList());
    EXPECT_EQ(shown.FindWindow(310), shown.FadeBox());
    EXPECT_EQ(shown.ChildList()->GetName(), "listBox");
    EXPECT_EQ(shown.FadeBox()->GetName(), "comboBox");
    for (const char* text : {"Fade Type:", "X:", "Y:", "Z:"}) {
        EXPECT_NE(shown.FindWindowByLabel(text), nullptr) << text;
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(shown.PositionField(axis)->GetName(), "text");
        EXPECT_EQ(shown.PositionField(axis)->GetValue(), "");
    }
    EXPECT_TRUE(shown.ModeButton(0)->GetValue());
    EXPECT_TRUE(shown.BoxesCheck()->GetValue());
    // Every control fits inside the panel.
    for (wxWindow* control : TransformControls()) {
        EXPECT_TRUE(wxRect(shown.GetScreenPosition(), shown.GetSize())
                        .Contains(wxRect(control->GetScreenPosition(), control->GetSize())))
            << control->GetId();
    }
}

TEST_F(ProductionControlPanelTest, FadeBoxShowsTheStoredFadeAndStoresTheChosenOne) {
    ProductionControlPanel& shown = ShowPanel();
    EXPECT_EQ(shown.FadeBox()->GetValue(), "Fade Out");
    EXPECT_EQ(shown.FadeBox()->GetCount(), 4u);
    EXPECT_EQ(shown.FadeBox()->GetString(3), "Fade In and Out");

    // The box opens its list on a click; the keys move to the last entry and choose it.
    Click(shown.FadeBox());
    PumpFor(0.3);
    wxUIActionSimulator simulator;
    simulator.Char(WXK_DOWN);
    simulator.Char(WXK_DOWN);
    simulator.Char(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return production->EngineProduction()->Fade() == FadeInAndOut; }));
    // The stored number is also the entry's place in the box: 3, the fourth of four.
    EXPECT_EQ(static_cast<int>(production->EngineProduction()->Fade()), 3);
    EXPECT_EQ(shown.FadeBox()->GetValue(), "Fade In and Out");
}

TEST_F(ProductionControlPanelTest, ProductionWithoutChildrenHasNothingToEdit) {
    ProductionControlPanel& shown = ShowPanel();
    EXPECT_EQ(shown.ChildList()->GetCount(), 0u);
    EXPECT_TRUE(shown.AddButton()->IsEnabled());
    ExpectTransformControlsEnabled(false);
}

TEST_F(ProductionControlPanelTest, ListAndScenesShareTheSelection) {
    AddChild(At(0.25f, 0.25f, 0.25f, 0.25f));
    // These values are exact in binary, so the fields can be compared with short texts such as
    // "0.125".
    AddChild(At(0.75f, 0.5f, 0.125f, 0.125f));
    ProductionControlPanel& shown = ShowPanel();
    EXPECT_EQ(Entries(shown.ChildList()), (Texts{"C", "C"}));
    // Nothing is selected until the user picks a child.
    EXPECT_EQ(scene->Selected(), ProductionEditScene::noSelection);
    ExpectTransformControlsEnabled(false);

    ClickEntry(shown.ChildList(), 1);
    EXPECT_EQ(scene->Selected(), 1);
    ExpectTransformControlsEnabled(true);
    EXPECT_EQ(shown.PositionField(0)->GetValue(), "0.75");
    EXPECT_EQ(shown.PositionField(2)->GetValue(), "0.125");
    EXPECT_EQ(shown.ScaleField()->GetValue(), "0.125");

    // A pick in a view selects in the list.
    scene->Select(0);
    // Nothing is pumped in between: the panel has to follow within the call to Select.
    EXPECT_EQ(shown.ChildList()->GetSelection(), 0);
    EXPECT_EQ(shown.PositionField(0)->GetValue(), "0.25");
    scene->Select(ProductionEditScene::noSelection);
    EXPECT_EQ(shown.ChildList()->GetSelection(), wxNOT_FOUND);
    ExpectTransformControlsEnabled(false);
    // The fields keep their last texts.
    EXPECT_EQ(shown.PositionField(0)->GetValue(), "0.25");
}

TEST_F(ProductionControlPanelTest, TypedPositionStopsAtTheCubesFace) {
    AddChild(At(0.5f, 0.5f, 0.5f, 0.5f));
    ProductionControlPanel& shown = ShowPanel();
    ClickEntry(shown.ChildList(), 0);
    Type(shown.PositionField(0), "0.9");
    {
        GuiTestDialogHook noMessage;
        Click(shown.SetPositionButton());
    }
    // A child of scale 0.5 reaches 0.25 to either side of its centre, so the centre can go no
    // further than 1 - 0.25 = 0.75. The typed 0.9 is brought back to that without a message, and
    // the field shows the corrected value.
    EXPECT_NEAR(Stored(0).translation[0], 0.75f, 1e-4f);
    EXPECT_EQ(shown.PositionField(0)->GetValue(), "0.75");
    EXPECT_EQ(shown.PositionField(1)->GetValue(), "0.5");
    // Return in a field applies it as "Set" does.
    {
        GuiTestDialogHook noMessage;
        Type(shown.PositionField(1), "0.6");
        wxUIActionSimulator().Char(WXK_RETURN);
        // 0.6 lies between 0.25 and 0.75, so it is stored as typed and can be compared exactly.
        EXPECT_TRUE(PumpUntil([&] { return Stored(0).translation[1] == 0.6f; }));
        Type(shown.ScaleField(), "0.25");
        wxUIActionSimulator().Char(WXK_RETURN);
        EXPECT_TRUE(PumpUntil([&] { return Stored(0).scale == 0.25f; }));
    }
}

TEST_F(ProductionControlPanelTest, FailingFieldsAreRefusedWithTheirMessageAndChangeNothing) {
    AddChild(At(0.5f, 0.5f, 0.5f, 0.5f));
    ProductionControlPanel& shown = ShowPanel();
    ClickEntry(shown.ChildList(), 0);
    // A copy, since a reference would be compared with itself at the end.
    const Transform before = Stored(0);

    Type(shown.PositionField(1), "-0.5");
    wxTEST_DIALOG(Click(shown.SetPositionButton()),
                  ExpectMessage(positionMessage, ProductionEditCommands::invalidCaption));
    Type(shown.ScaleField(), "1e2");
    wxTEST_DIALOG(Click(shown.SetScaleButton()),
                  ExpectMessage(scaleMessage, ProductionEditCommands::invalidCaption));
    // A zero is a readable number and gets a message of its own, unlike "1e2", which is refused
    // for the way it is written.
    Type(shown.ScaleField(), "0");
    wxTEST_DIALOG(Click(shown.SetScaleButton()),
                  ExpectMessage(ProductionEditCommands::scaleNotPositiveMessage,
                                ProductionEditCommands::invalidCaption));
    EXPECT_EQ(Stored(0), before);
    // A refused text stays in the field for the user to correct.
    EXPECT_EQ(shown.ScaleField()->GetValue(), "0");

    Type(shown.ScaleField(), ".25");
    {
        GuiTestDialogHook noMessage;
        Click(shown.SetScaleButton());
    }
    EXPECT_FLOAT_EQ(Stored(0).scale, 0.25f);
}

TEST_F(ProductionControlPanelTest, ResetTurnsTheSelectedChildSquare) {
    Transform turned = At(0.5f, 0.5f, 0.5f, 0.5f);
    // A turn of 45 degrees about the y axis as a quaternion with w last: the sine and cosine of
    // half the angle, 22.5 degrees.
    turned.rotation = {0.0f, 0.38268343f, 0.0f, 0.92387953f};
    AddChild(turned);
    ProductionControlPanel& shown = ShowPanel();
    ClickEntry(shown.ChildList(), 0);
    Click(shown.ResetRotationButton());
    EXPECT_NEAR(Stored(0).rotation[1], 0.0f, 1e-4f);
    EXPECT_NEAR(Stored(0).rotation[3], 1.0f, 1e-4f);
}

TEST_F(ProductionControlPanelTest, AddAppendsTheChosenSymbolWithoutSelectingIt) {
    ProductionControlPanel& shown = ShowPanel();
    // In name order; D is the second.
    wxTEST_DIALOG(Click(shown.AddButton()), ExpectAddSymbol(Texts{"C", "D", "P"}, 1));
    ASSERT_EQ(production->Transforms().size(), 1u);
    EXPECT_EQ(Stored(0), Transform{});
    EXPECT_EQ(Entries(shown.ChildList()), Texts{"D"});
    EXPECT_EQ(scene->Selected(), ProductionEditScene::noSelection);
    EXPECT_EQ(shown.ChildList()->GetSelection(), wxNOT_FOUND);

    // Cancelled, nothing is added.
    wxTEST_DIALOG(Click(shown.AddButton()), ExpectAddSymbol(Texts{"C", "D", "P"}, 0, wxID_CANCEL));
    EXPECT_EQ(production->Transforms().size(), 1u);
}

TEST_F(ProductionControlPanelTest, DupThenRemovingTheFirstLeavesOneChildWithTheSameTransform) {
    // Half the scale is 0.125, so the box spans 0.175 to 0.425 in x, 0.475 to 0.725 in y and 0.275
    // to 0.525 in z. It lies inside the cube and no limit alters the values.
    const Transform placed = At(0.3f, 0.6f, 0.4f, 0.25f);
    AddChild(placed);
    ProductionControlPanel& shown = ShowPanel();
    ClickEntry(shown.ChildList(), 0);
    Click(shown.DuplicateButton());
    ASSERT_EQ(production->Transforms().size(), 2u);
    EXPECT_EQ(Entries(shown.ChildList()), (Texts{"C", "C"}));
    EXPECT_EQ(Stored(1), placed);

    Click(shown.RemoveButton());
    ASSERT_EQ(production->Transforms().size(), 1u);
    EXPECT_EQ(Stored(0), placed);
    EXPECT_EQ(Entries(shown.ChildList()), Texts{"C"});
    // The copy moved into the removed child's place and is selected.
    EXPECT_EQ(scene->Selected(), 0);
    EXPECT_EQ(shown.ChildList()->GetSelection(), 0);
    ExpectTransformControlsEnabled(true);
}

TEST_F(ProductionControlPanelTest, RemovingTheOnlyChildLeavesNothingSelected) {
    AddChild(At(0.5f, 0.5f, 0.5f, 0.5f));
    ProductionControlPanel& shown = ShowPanel();
    ClickEntry(shown.ChildList(), 0);
    Click(shown.RemoveButton());
    EXPECT_TRUE(production->Transforms().empty());
    EXPECT_EQ(shown.ChildList()->GetCount(), 0u);
    EXPECT_EQ(shown.ChildList()->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(scene->Selected(), ProductionEditScene::noSelection);
    ExpectTransformControlsEnabled(false);
}

// Undo and redo put children back where they were; the list, the fields, the fade and the
// selection follow at once.
TEST_F(ProductionControlPanelTest, UndoAndRedoAreFollowedByTheListFieldsAndSelection) {
    AddChild(At(0.25f, 0.25f, 0.25f, 0.25f));
    AddChild(At(0.75f, 0.5f, 0.5f, 0.125f));
    ProductionControlPanel& shown = ShowPanel();
    ClickEntry(shown.ChildList(), 0);
    Click(shown.RemoveButton());
    ASSERT_EQ(Entries(shown.ChildList()), Texts{"C"});
    // The index is still 0 but now means the former second child, as its x of 0.75 in the field
    // shows.
    EXPECT_EQ(scene->Selected(), 0);
    EXPECT_EQ(shown.PositionField(0)->GetValue(), "0.75");

    history.Undo();
    EXPECT_EQ(Entries(shown.ChildList()), (Texts{"C", "C"}));
    EXPECT_EQ(Stored(0), At(0.25f, 0.25f, 0.25f, 0.25f));
    // The child that was selected moved up with the one put back before it.
    EXPECT_EQ(scene->Selected(), 1);
    EXPECT_EQ(shown.ChildList()->GetSelection(), 1);
    EXPECT_EQ(shown.PositionField(0)->GetValue(), "0.75");

    // ChangeValue() replaces the text without sending a text event, so the button has to read the
    // field when it is clicked.
    shown.ScaleField()->ChangeValue("0.25");
    Click(shown.SetScaleButton());
    // Makes sure that the scale change is the newest step; otherwise the next Undo would take back
    // something else.
    ASSERT_EQ(history.UndoName(), ProductionEditCommands::setScaleStep);
    EXPECT_EQ(Stored(1).scale, 0.25f);
    history.Undo();
    EXPECT_EQ(shown.ScaleField()->GetValue(), "0.125");

    // Set through the history and not with the box, so the box can only show it by following the
    // world.
    history.SetFade(production, FadeIn);
    history.Undo();
    EXPECT_EQ(shown.FadeBox()->GetValue(), "Fade Out");
    history.Redo();
    EXPECT_EQ(shown.FadeBox()->GetValue(), "Fade In");
}

TEST_F(ProductionControlPanelTest, NoModelsAndNoBoxesLeaveOnlyTheParentBox) {
    AddChild(At(0.5f, 0.5f, 0.5f, 0.5f));
    AddChild(At(0.25f, 0.25f, 0.25f, 0.25f));
    ProductionControlPanel& shown = ShowPanel();
    // The parent's box and one box per child.
    EXPECT_EQ(scene->Frame().ItemCount(), 3u * 12u);

    Click(shown.ModeButton(1));
    EXPECT_EQ(scene->Mode(), ProductionEditScene::PreviewMode::Wireframe);
    Click(shown.ModeButton(2));
    EXPECT_EQ(scene->Mode(), ProductionEditScene::PreviewMode::None);
    Click(shown.BoxesCheck());
    EXPECT_FALSE(scene->BoundingBoxes());
    // One matrix and twelve items are left, those of the parent's box, although the production
    // still has two children.
    EXPECT_EQ(scene->Frame().MatrixCount(), 1u);
    EXPECT_EQ(scene->Frame().ItemCount(), 12u);

    Click(shown.BoxesCheck());
    EXPECT_TRUE(scene->BoundingBoxes());
}

}  // namespace

namespace {

class AddRSSymbolDialogTest : public GuiTest {
protected:
    ToolWorldDefinition world{nullptr};
};

TEST_F(AddRSSymbolDialogTest, OkayIsEnabledByTheFirstChosenSymbol) {
    // Added before A, so the list has to sort the names. Entry 1 must then give B, although B was
    // created first.
    ToolSymbol* b = world.AddSymbol("B");
    world.AddSymbol("A");
    auto* dialog = new AddRSSymbolDialog(frame, world);
    // Wider than 200 where the title needs it.
    EXPECT_GE(dialog->GetSize().x, 200);
    EXPECT_GE(dialog->GetSize().x, dialog->GetTextExtent(dialog->GetTitle()).x);
    EXPECT_EQ(dialog->GetSize().y, 400);
    EXPECT_EQ(dialog->GetName(), "dialog");
    EXPECT_EQ(dialog->SymbolList()->GetId(), 400);
    EXPECT_EQ(dialog->OkayButton()->GetLabel(), "Okay");
    EXPECT_EQ(dialog->OkayButton()->GetId(), wxID_OK);
    ASSERT_NE(dialog->FindWindow(wxID_CANCEL), nullptr);
    EXPECT_EQ(dialog->FindWindow(wxID_CANCEL)->GetLabel(), "Cancel");
    EXPECT_NE(dialog->FindWindowByLabel("Symbols:"), nullptr);
    dialog->Show();
    EXPECT_TRUE(PumpUntil([&] { return dialog->IsShownOnScreen(); }));
    PumpFor(0.3);
    EXPECT_EQ(Entries(dialog->SymbolList()), (Texts{"A", "B"}));
    EXPECT_FALSE(dialog->OkayButton()->IsEnabled());
    EXPECT_EQ(dialog->ChosenSymbol(), nullptr);

    ClickEntry(dialog->SymbolList(), 1);
    EXPECT_TRUE(dialog->OkayButton()->IsEnabled());
    EXPECT_EQ(dialog->ChosenSymbol(), b);
    // Pumping lets the pending deletion happen while the world the dialog was built over still
    // exists.
    dialog->Destroy();
    PumpFor(0.05);
}

}  // namespace
