// Return presses the default button of every small dialog, with real keys from the X server.
#include "GuiTest.h"

#include "editor/AddRSSymbolDialog.h"
#include "editor/AddSymbolDialog.h"
#include "editor/GetThresholdDialog.h"
#include "world/ToolWorldDefinition.h"

#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

namespace {

class DialogKeysTest : public GuiTest {
protected:
    // Shows the dialog as a modal run would, without blocking, lets `prepare` act as the user,
    // then presses Return: the dialog must end as its OK button ends it.
    void ExpectReturnAccepts(wxDialog* dialog, const std::function<void()>& prepare) {
        bool okPressed = false;
        dialog->Bind(
            wxEVT_BUTTON,
            [&](wxCommandEvent& event) {
                okPressed = true;
                event.Skip();
            },
            wxID_OK);
        dialog->Show();
        ASSERT_TRUE(PumpUntil([&] { return dialog->IsShownOnScreen(); }));
        PumpFor(0.2);
        prepare();
        wxUIActionSimulator().Char(WXK_RETURN);
        EXPECT_TRUE(PumpUntil([&] { return !dialog->IsShown(); })) << "Return left it open";
        EXPECT_TRUE(okPressed) << "it ended, but not by its OK button";
        dialog->Destroy();
        PumpFor(0.05);
    }

    static void Type(wxTextCtrl* field, const char* text) {
        field->SetFocus();
        field->SelectAll();
        wxUIActionSimulator().Text(text);
        EXPECT_TRUE(PumpUntil([&] { return field->GetValue() == text; }));
    }
};

TEST_F(DialogKeysTest, ReturnInTheNameFieldPressesOkay) {
    auto* dialog = new AddSymbolDialog(frame);
    ExpectReturnAccepts(dialog, [&] {
        Type(dynamic_cast<wxTextCtrl*>(dialog->FindWindowByName("text", dialog)), "Tree");
    });
}

TEST_F(DialogKeysTest, ReturnInTheThresholdFieldPressesOk) {
    auto* dialog = new GetThresholdDialog(frame, "0.02");
    GuiTestDialogHook noMessage;
    ExpectReturnAccepts(dialog, [&] { Type(dialog->TextControl(), "0.5"); });
}

TEST_F(DialogKeysTest, ReturnOnAChosenSymbolPressesOkay) {
    ToolWorldDefinition world(nullptr);
    world.AddSymbol("A");
    auto* dialog = new AddRSSymbolDialog(frame, world);
    ExpectReturnAccepts(dialog, [&] {
        wxListBox* list = dialog->SymbolList();
        ClickAt(list, wxPoint(10, 8));
        ASSERT_TRUE(PumpUntil([&] { return list->GetSelection() == 0; }));
    });
}

}  // namespace
