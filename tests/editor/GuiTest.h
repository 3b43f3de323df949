#pragma once

// In-process tests of the editor's windows under a virtual X server of their own, which the
// test program's main (GuiTestMain.cpp) starts before the toolkit opens the display. Include
// this header before any other toolkit header: it routes wxTEST_DIALOG's complaints into test
// failures.

#include <gtest/gtest.h>

#include <wx/modalhook.h>

#include <functional>
#include <string>

// Reports a dialog that was expected but not shown, or shown but not expected, as a failure
// of the running test instead of the toolkit's assertion dialog.
class GuiTestModalHook;
#define wxTEST_DIALOG_HOOK_CLASS GuiTestModalHook
#include <wx/testing.h>

class GuiTestModalHook : public wxTestingModalHook {
public:
    GuiTestModalHook(const char* file, int line, const char* function)
        : wxTestingModalHook(file, line, function), file(file), line(line) {}

protected:
    void ReportFailure(const wxString& message) override {
        ADD_FAILURE_AT(file, line) << message.utf8_string();
    }

    // A dialog nobody expected is cancelled rather than shown, which would wait for ever.
    int Enter(wxDialog* dialog) override {
        const int answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }

private:
    const char* file;
    int line;
};

#include <wx/msgdlg.h>

namespace GuiTest {

// Whether the virtual X server could be started; tests skip where it could not.
bool HasDisplay();
// The display the toolkit uses, ":N", for tools the tests run (xdotool).
const std::string& DisplayName();

// Handles the toolkit's pending events, timers and idle work for about `milliseconds`.
void Pump(int milliseconds = 50);
// Handles events until `condition` holds or `seconds` have passed; says whether it held.
bool PumpUntil(const std::function<bool()>& condition, double seconds = 20.0);

}  // namespace GuiTest

// A message box with exactly this text and caption, answered with OK.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    ExpectMessage(std::string message, std::string caption)
        : message(std::move(message)), caption(std::move(caption)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage().utf8_string(), message);
        EXPECT_EQ(dialog->GetTitle().utf8_string(), caption);
        return wxID_OK;
    }

    wxString GetDefaultDescription() const override {
        return wxString::FromUTF8("message box \"" + caption + "\": " + message);
    }

private:
    std::string message;
    std::string caption;
};

// The fixture of every GUI test: skips without a display, and lets the toolkit finish what
// the test left behind (windows closed but not yet deleted) before the next test.
class GuiTestBase : public testing::Test {
protected:
    void SetUp() override {
        if (!GuiTest::HasDisplay()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
    }
    void TearDown() override { GuiTest::Pump(); }
};
