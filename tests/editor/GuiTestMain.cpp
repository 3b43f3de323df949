// The main of the in-process GUI tests: a virtual X server, then the toolkit on it, then the
// tests, all on this one (GUI) thread.
#include "GuiTest.h"
#include "VirtualDisplay.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

std::unique_ptr<VirtualDisplay> display;
std::string displayName;

// A failed toolkit assertion fails the running test instead of opening a dialog.
void ReportAssertion(const wxString& file, int line, const wxString& function,
                     const wxString& condition, const wxString& message) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "toolkit assertion in " << function.utf8_string() << ": " << condition.utf8_string()
        << " " << message.utf8_string();
}

// Outside wxTEST_DIALOG a dialog is a failure, and is cancelled rather than waited for.
class UnexpectedDialogs : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        ADD_FAILURE() << "a dialog \"" << dialog->GetTitle().utf8_string()
                      << "\" was shown outside wxTEST_DIALOG";
        return wxID_CANCEL;
    }
};

}  // namespace

namespace GuiTest {

bool HasDisplay() {
    return !displayName.empty();
}

const std::string& DisplayName() {
    return displayName;
}

void Pump(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending()) {
            wxTheApp->Dispatch();
        }
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
}

bool PumpUntil(const std::function<bool()>& condition, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        Pump(20);
    }
    return true;
}

}  // namespace GuiTest

int main(int argc, char** argv) {
    // As in the editor's own main: render threads share the toolkit's display connection.
    XInitThreads();
    testing::InitGoogleTest(&argc, argv);

    // Listing the tests needs no display: only a run does.
    if (!testing::GTEST_FLAG(list_tests)) {
        display = std::make_unique<VirtualDisplay>();
    }
    if (display && display->IsRunning()) {
        displayName = display->Name();
        setenv("DISPLAY", displayName.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("GDK_BACKEND", "x11", 1);
    }
    if (!displayName.empty()) {
        wxSetAssertHandler(ReportAssertion);
        wxApp::SetInstance(new wxApp);
        int toolkitArgc = 1;
        if (!wxEntryStart(toolkitArgc, argv) || !wxTheApp->CallOnInit()) {
            return 1;
        }
    }
    int result = 0;
    {
        // The tests pump this loop themselves (GuiTest::Pump) instead of running it.
        std::unique_ptr<wxEventLoopBase> loop;
        std::unique_ptr<wxEventLoopActivator> activeLoop;
        if (!displayName.empty()) {
            loop.reset(wxTheApp->GetTraits()->CreateEventLoop());
            activeLoop = std::make_unique<wxEventLoopActivator>(loop.get());
        }
        UnexpectedDialogs unexpectedDialogs;
        unexpectedDialogs.Register();
        result = RUN_ALL_TESTS();
        unexpectedDialogs.Unregister();
        if (!displayName.empty()) {
            GuiTest::Pump();
        }
    }
    if (!displayName.empty()) {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    display.reset();
    return result;
}
