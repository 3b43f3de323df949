/*
 * Tries the threshold dialog's OK button with texts it must refuse and texts it must accept. The
 * fixture shows the dialog without a modal loop; each test then puts a text in its field, sends a
 * real click through the X server and waits for a message box or for the dialog to hide.
 */
#include "editor/GetThresholdDialog.h"

#include "GuiTest.h"
#include "editor/core/NumberText.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include <string>

namespace {

class GetThresholdDialogTest : public GuiTest {
protected:
    GetThresholdDialogTest() : dialog(new GetThresholdDialog(frame, "0.02")) { ShowDialog(); }
    ~GetThresholdDialogTest() override { dialog->Destroy(); }

    void ShowDialog() {
        dialog->Show();
        EXPECT_TRUE(PumpUntil([&] { return dialog->IsShownOnScreen(); }));
    }

    wxWindow* OkButton() const { return dialog->FindWindow(wxID_OK); }

    GetThresholdDialog* dialog;
};

TEST_F(GetThresholdDialogTest, ShowsItsTitleLabelAndInitialText) {
    EXPECT_EQ(dialog->GetTitle(), GetThresholdDialog::title);
    EXPECT_EQ(dialog->TextControl()->GetValue(), "0.02");
    EXPECT_EQ(dialog->TextControl()->GetName(), "text");
    ASSERT_NE(OkButton(), nullptr);
    ASSERT_NE(dialog->FindWindow(wxID_CANCEL), nullptr);
    // Everything the user needs fits in the dialog's 200 by 120.
    const wxRect inside(dialog->GetClientSize());
    for (const wxWindow* control : {static_cast<wxWindow*>(dialog->TextControl()), OkButton(),
                                    dialog->FindWindow(wxID_CANCEL)}) {
        EXPECT_TRUE(inside.Contains(control->GetRect()))
            << control->GetLabel() << " at " << control->GetRect().x << "," << control->GetRect().y
            << " " << control->GetRect().width << "x" << control->GetRect().height << " in "
            << inside.width << "x" << inside.height;
    }
}

TEST_F(GetThresholdDialogTest, OkRefusesTextsThatFailTheNumberCheckAndStaysOpen) {
    // Forty-five nines come to about 1e45, past a float's largest value of about 3.4e38. Sixty
    // zeros before the 1 make 1e-61, below the smallest float, so that text is refused as not
    // positive although it is not written as zero.
    const struct {
        std::string text;
        std::string message;
    } refused[] = {
        {"", GetThresholdDialog::invalidMessage},
        {" 1", GetThresholdDialog::invalidMessage},
        {"-1", GetThresholdDialog::invalidMessage},
        {"1e3", GetThresholdDialog::invalidMessage},
        {"1.2.3", GetThresholdDialog::invalidMessage},
        {".", GetThresholdDialog::invalidMessage},
        {"1 ", GetThresholdDialog::invalidMessage},
        {"1,5", GetThresholdDialog::invalidMessage},
        {std::string(45, '9'), NumberText::tooLargeMessage},
        {"0", GetThresholdDialog::notPositiveMessage},
        {"0.000", GetThresholdDialog::notPositiveMessage},
        {"." + std::string(60, '0') + "1", GetThresholdDialog::notPositiveMessage},
    };
    for (const auto& [text, message] : refused) {
        dialog->TextControl()->ChangeValue(wxString::FromUTF8(text));
        bool shown = false;
        // The wait is part of the code under wxTEST_DIALOG because the message box may come up
        // after Click returns, and the expectation that answers it lives only that long.
        const auto clickOk = [&] {
            Click(OkButton());
            PumpUntil([&] { return shown; });
        };
        wxTEST_DIALOG(clickOk(),
                      ExpectMessage(message, GetThresholdDialog::invalidCaption, &shown));
        EXPECT_TRUE(dialog->IsShown()) << '"' << text << '"';
    }
}

TEST_F(GetThresholdDialogTest, OkAcceptsDecimalTextsTypedByTheUser) {
    for (const char* text : {"1", "3.", ".5", "03.5", "0.0001"}) {
        dialog->TextControl()->SetFocus();
        dialog->TextControl()->SelectAll();
        wxUIActionSimulator().Text(text);
        EXPECT_TRUE(PumpUntil([&] { return dialog->TextControl()->GetValue() == text; }));
        // A hook without expectations: a message box during the click fails the test and is
        // cancelled.
        GuiTestDialogHook noMessage;
        Click(OkButton());
        EXPECT_TRUE(PumpUntil([&] { return !dialog->IsShown(); })) << text;
        EXPECT_TRUE(dialog->Value().has_value()) << text;
        // OK hid the dialog, so it is shown again for the next text.
        ShowDialog();
    }
}

}  // namespace
