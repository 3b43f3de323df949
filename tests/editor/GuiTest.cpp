// The main of the in-process GUI tests: a virtual X server, then the toolkit on it, then the
// tests, all on this one (GUI) thread, which pumps the toolkit's events itself.
#include "GuiTest.h"

#include "VirtualDisplay.h"

#include <X11/Xlib.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

std::string displayName;

}  // namespace

int GuiTestDialogHook::Enter(wxDialog* dialog) {
    const int result = wxTestingModalHook::Enter(dialog);
    return result == wxID_NONE ? wxID_CANCEL : result;
}

void GuiTestDialogHook::ReportFailure(const wxString& message) {
    ADD_FAILURE() << message.utf8_string();
}

std::vector<wxWindow*> LeafControls(wxWindow* parent) {
    std::vector<wxWindow*> controls;
    for (wxWindow* child : parent->GetChildren()) {
        if (!child->IsShown()) {
            continue;
        }
        if (child->GetChildren().empty()) {
            controls.push_back(child);
        } else {
            const std::vector<wxWindow*> inner = LeafControls(child);
            controls.insert(controls.end(), inner.begin(), inner.end());
        }
    }
    return controls;
}

namespace {

std::string Describe(wxWindow* control) {
    const wxRect r = control->GetScreenRect();
    return control->GetName().utf8_string() + " \"" + control->GetLabel().utf8_string() + "\" at " +
           std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

}  // namespace

std::string FirstOverlap(const std::vector<wxWindow*>& controls) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const wxRect a = controls[i]->GetScreenRect();
        if (a.width <= 0 || a.height <= 0) {
            return Describe(controls[i]) + " has no area";
        }
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            if (a.Intersects(controls[j]->GetScreenRect())) {
                return Describe(controls[i]) + " overlaps " + Describe(controls[j]);
            }
        }
    }
    return "";
}

const std::string& GuiTestDisplay() {
    return displayName;
}

bool PumpUntil(const std::function<bool()>& condition, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending()) {
            wxTheApp->Dispatch();
        }
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void PumpFor(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    PumpUntil([&] { return std::chrono::steady_clock::now() > end; }, seconds + 1.0);
}

namespace {

// Clicks closer together than the toolkit's double-click time would merge into one double click.
void WaitForClickSpacing() {
    static auto lastClick = std::chrono::steady_clock::time_point();
    const auto spacing = std::chrono::milliseconds(600);
    const auto now = std::chrono::steady_clock::now();
    if (now - lastClick < spacing) {
        PumpFor(std::chrono::duration<double>(spacing - (now - lastClick)).count());
    }
    lastClick = std::chrono::steady_clock::now();
}

void MoveTo(const wxPoint& screenPoint) {
    WaitForClickSpacing();
    wxUIActionSimulator simulator;
    simulator.MouseMove(screenPoint);
    // The pointer must have arrived before the button goes down, or the press lands elsewhere.
    PumpUntil([&] { return wxGetMousePosition() == screenPoint; }, 5.0);
}

}  // namespace

void Click(wxWindow* window) {
    MoveTo(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
    wxUIActionSimulator().MouseClick();
    PumpFor(0.2);
}

void ClickAt(wxWindow* window, const wxPoint& point) {
    MoveTo(window->ClientToScreen(point));
    wxUIActionSimulator().MouseClick();
    PumpFor(0.2);
}

void DoubleClickAt(wxWindow* window, const wxPoint& point) {
    MoveTo(window->ClientToScreen(point));
    wxUIActionSimulator().MouseDblClick();
    PumpFor(0.2);
}

GuiTest::GuiTest()
    : frame(new wxFrame(nullptr, wxID_ANY, "GUI test", wxPoint(0, 0), wxSize(800, 600))) {
    frame->Show();
    EXPECT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen(); }));
}

GuiTest::~GuiTest() {
    frame->Destroy();
    PumpFor(0.05);
}

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Outside wxTEST_DIALOG a dialog is a failure, and is cancelled rather than waited for.
class UnexpectedDialogs : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        ADD_FAILURE() << "a dialog \"" << dialog->GetTitle().utf8_string()
                      << "\" was shown outside wxTEST_DIALOG";
        return wxID_CANCEL;
    }
};

// A failed toolkit assertion fails the running test instead of opening a dialog.
void ReportAssertion(const wxString& file, int line, const wxString& function,
                     const wxString& condition, const wxString& message) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "toolkit assertion in " << function.utf8_string() << ": " << condition.utf8_string()
        << " " << message.utf8_string();
}

bool IsListingOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

// Every GUI test binary runs its tests inside one toolkit session on a virtual X server of its
// own, so tests can run side by side and never touch the user's screen.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (IsListingOnly(argc, argv)) {
        return RUN_ALL_TESTS();
    }
    // As in the editor's own main: render threads open display connections of their own.
    XInitThreads();
    const std::unique_ptr<VirtualDisplay> display = std::make_unique<VirtualDisplay>();
    if (!display->IsRunning()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    displayName = display->Name();
    setenv("DISPLAY", displayName.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", "x11", 1);
    // Recovery copies of the worlds the tests edit go to a folder of this run, not the user's.
    const std::filesystem::path state =
        std::filesystem::temp_directory_path() / ("ostrevan-gui-state-" + std::to_string(getpid()));
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    int toolkitArgc = 1;
    if (!wxEntryStart(toolkitArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "The toolkit could not start\n");
        return 1;
    }
    wxSetAssertHandler(ReportAssertion);
    int result = 0;
    {
        // The tests pump this loop themselves (PumpUntil) instead of running it; without an
        // active loop the toolkit would not read the X server's events at all.
        const std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
        const wxEventLoopActivator activeLoop(loop.get());
        UnexpectedDialogs unexpectedDialogs;
        unexpectedDialogs.Register();
        result = RUN_ALL_TESTS();
        unexpectedDialogs.Unregister();
        PumpFor(0.1);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::filesystem::remove_all(state);
    return result;
}
