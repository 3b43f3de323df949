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

// Said while a picture or an export waits for the models, so that the key is not pressed again.
void NoticeWaiting(const std::string& what) {
    window->ShowNotice(what + " waits for the models still loading");
}

void SaveScreenshot(FrameTap& tap, bool waited) {
    const std::string path = NewScreenshotPath();
    const std::uint64_t frame = FrameWithModelsIn(tap, waited);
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
        if (targets.run.WhenModelsIn(
                [&tap = targets.tap](bool waited) { SaveScreenshot(tap, waited); })) {
            NoticeWaiting("Screenshot");
        }
    } else if (event.key == exportKey) {
        const WhenModelsIn whenModelsIn = [&run = targets.run](std::function<void(bool)> then) {
            return run.WhenModelsIn(std::move(then));
        };
        if (ExportNextFrame(targets.tap, whenModelsIn, PicturesFolder(), targets.lastExport,
                            targets.shiftHeld,
                            [](const std::string& path, const std::string& error) {
                                NoticeSaved("Export", path, error);
                            })) {
            NoticeWaiting("Export");
        }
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
