#include "explorer/WindowMode.h"

#include "explorer/BatchMode.h"
#include "explorer/ExplorerRun.h"
#include "explorer/ExportMode.h"
#include "explorer/PicturesFolder.h"
#include "explorer/WindowIcons.h"
#include "foundation/PotentialObject.h"
#include "platform/KeyboardInput.h"
#include "platform/sdl/OSWindow.h"

#include <ctime>
#include <filesystem>
#include <string>

namespace {

constexpr const char* windowTitle = "Vantorel";
constexpr int windowWidth = 1024;
constexpr int windowHeight = 768;
constexpr std::int32_t screenshotKey = KeyboardInput::F12;
constexpr std::int32_t exportKey = KeyboardInput::F9;

// Destroyed with the other statics after main returns, so it outlives everything main owns.
PotentialObject<OSWindow> window;

// A name in the user's pictures folder that sorts by time and does not overwrite earlier
// pictures.
std::string NewScreenshotPath() {
    const std::filesystem::path folder = PicturesFolder();
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::filesystem::path path = folder / (std::string("vantorel-") + stamp + ".png");
    for (int copy = 2; std::filesystem::exists(path); ++copy) {
        path = folder / (std::string("vantorel-") + stamp + "-" + std::to_string(copy) + ".png");
    }
    return path.string();
}

// Started from the menu, nobody reads standard output: the window's title says it too.
void NoticeSaved(const std::string& what, const std::string& path, const std::string& error) {
    window->ShowNotice(error.empty() ? what + " saved to " + path : what + " not saved: " + error);
}

// Frames after the last one drawn: the next; or one that the frame thread has not begun yet,
// since it is at most one frame ahead of the one being drawn.
constexpr std::uint64_t nextFrame = 1;
constexpr std::uint64_t frameNotBegun = 3;

void SaveScreenshot(std::uint64_t ahead) {
    const std::string path = NewScreenshotPath();
    const std::uint64_t frame = window->FramesDrawn() + ahead;
    window->Capture(frame, path, [path, frame](const std::string& error) {
        ReportPicture(path, frame, error);
        NoticeSaved("Screenshot", path, error);
    });
}

// What the window's keys act on, besides the window. Used on the window thread only.
struct KeyTargets {
    ExplorerRun& run;
    ProgramEnd& end;
    FrameTap& tap;
    int lastExport = 0;
    bool shiftHeld = false;
};

// Runs on the window thread. The movement keys are the explorer core's.
void OnExplorerKey(const KeyboardInput::KeyEvent& event, KeyTargets& targets) {
    if (event.key == KeyboardInput::Shift) {
        targets.shiftHeld = event.pressed;
    }
    if (!event.pressed) {
        return;
    }
    if (event.key == KeyboardInput::Escape) {
        targets.end.Quit();
    } else if (event.key == KeyboardInput::F) {
        window->SetFullScreen(!window->IsFullScreen());
    } else if (event.key == screenshotKey) {
        // A picture saved to a file shows the whole world, however long its models take.
        targets.run.WhenModelsIn(
            [](bool waited) { SaveScreenshot(waited ? frameNotBegun : nextFrame); });
    } else if (event.key == exportKey) {
        ExportNextFrame(targets.tap, PicturesFolder(), targets.lastExport, targets.shiftHeld,
                        [](const std::string& path, const std::string& error) {
                            NoticeSaved("Export", path, error);
                        });
    }
}

}  // namespace

void RunInWindow(ExplorerRun& run) {
    window.Construct(windowTitle, windowWidth, windowHeight, WindowIconPngs().back());
    ProgramEnd& end = run.End();
    FrameTapOf<OSWindow> tap(*window);
    GenericWindow::CloseListenerConnection closeConnection(&*window, [&end] { end.Quit(); });
    KeyTargets targets{run, end, tap};
    KeyboardInput::KeyListenerConnection keyConnection(
        window->GetKeyboardInput(),
        [&targets](const KeyboardInput::KeyEvent& event) { OnExplorerKey(event, targets); });
    // Only now can the user act on the window: a request made earlier would reach nobody.
    window->Show();
    run.Fly(window->GetGraphicsContext(), window->GetKeyboardInput(), window->GetMouseInput(), tap);
}
