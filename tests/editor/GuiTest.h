#pragma once

// In-process tests of the editor's windows under a virtual X server of their own, which the
// test program's main (GuiTest.cpp) starts before the toolkit opens the display. Include this
// header before any other toolkit header: it routes wxTEST_DIALOG's complaints into test
// failures, and a dialog nobody expected is cancelled after the failure is reported instead of
// being shown for real and waiting for ever for a user.
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

class GuiTestDialogHook : public wxTestingModalHook {
public:
    using wxTestingModalHook::wxTestingModalHook;

protected:
    int Enter(wxDialog* dialog) override;
    void ReportFailure(const wxString& message) override;
};

#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS GuiTestDialogHook

#include "editor/ChosenFileDialog.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Runs the toolkit's events until `condition` holds or `seconds` have passed, and says whether
// it held: the X server answers in its own time.
bool PumpUntil(const std::function<bool()>& condition, double seconds = 10.0);
// Runs the toolkit's events for a short while, for input whose effect may be nothing.
void PumpFor(double seconds);

// Real X input through the test extension, aimed at a window's centre or at a point inside it.
void Click(wxWindow* window);
void ClickAt(wxWindow* window, const wxPoint& point);
void DoubleClickAt(wxWindow* window, const wxPoint& point);

// The controls a user reaches under `parent`: every shown window that holds no others (a static
// box's frame holds its controls and is left out).
std::vector<wxWindow*> LeafControls(wxWindow* parent);
// The first two of `controls` whose screen rectangles overlap, or one that has no area, said
// in words; empty when each has its own place.
std::string FirstOverlap(const std::vector<wxWindow*>& controls);

// The virtual display the toolkit uses, ":N", for tools the tests run themselves.
const std::string& GuiTestDisplay();

// A message box with exactly this text and caption, answered with OK.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    ExpectMessage(std::string message, std::string caption, bool* shown = nullptr)
        : message(std::move(message)), caption(std::move(caption)), shown(shown) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage().utf8_string(), message);
        EXPECT_EQ(dialog->GetCaption().utf8_string(), caption);
        if (shown) {
            *shown = true;
        }
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override {
        return "message box \"" + wxString::FromUTF8(message) + "\"";
    }

private:
    std::string message;
    std::string caption;
    bool* shown;
};

// A file dialog with this message and wildcard, answered with `path` (or cancelled).
class ExpectFileDialog : public wxExpectModalBase<ChosenFileDialog, ExpectFileDialog> {
public:
    ExpectFileDialog(std::string message, std::string wildcard, std::filesystem::path path,
                     int answer = wxID_OK)
        : message(std::move(message)),
          wildcard(std::move(wildcard)),
          path(std::move(path)),
          answer(answer) {}

protected:
    int OnInvoked(ChosenFileDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage().utf8_string(), message);
        EXPECT_EQ(dialog->GetWildcard().utf8_string(), wildcard);
        dialog->Choose(path);
        return answer;
    }

private:
    std::string message;
    std::string wildcard;
    std::filesystem::path path;
    int answer;
};

// Stands in a wxTEST_DIALOG for "no dialog at all": any dialog shown is a failure.
inline ExpectMessage ExpectNoDialog() {
    return ExpectMessage("(no dialog)", "(no dialog)").Optional();
}

// A top-level frame that each GUI test builds its windows in, shown on the virtual screen.
class GuiTest : public testing::Test {
protected:
    GuiTest();
    ~GuiTest() override;

    wxFrame* frame;
};
