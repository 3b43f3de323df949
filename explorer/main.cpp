#include "exploration/Vantorel.h"
#include "explorer/ExplorerOptions.h"
#include "foundation/ConditionVariable.h"
#include "foundation/Connection.h"
#include "foundation/Exceptions.h"
#include "foundation/Mutex.h"
#include "foundation/PotentialObject.h"
#include "foundation/ScopedFStream.h"
#include "foundation/StandardAllocator.h"
#include "platform/KeyboardInput.h"
#include "platform/sdl/OSWindow.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "world/ToolWorldDefinition.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t fetcherBufferBudget = 10000000;
constexpr std::size_t resourceBudget = 100000000;
constexpr const char* windowTitle = "Vantorel";
constexpr int windowWidth = 1024;
constexpr int windowHeight = 768;
constexpr std::int32_t screenshotKey = KeyboardInput::F12;
constexpr const char* usageLine =
    "Pass the Tessary World file (*.tsy) that you would like to explore";
// A batch run whose picture could not be written ends with this code.
constexpr int batchFailed = 1;

// Destroyed with the other statics after main returns, so it outlives everything main owns.
PotentialObject<OSWindow> window;
bool quitRequested = false;
Mutex quitMutex;
ConditionVariable quitCondition;
std::atomic<bool> batchPictureFailed{false};

void RequestQuit() {
    ScopedLock hold(quitMutex);
    quitRequested = true;
    quitCondition.NotifyAll();
}

void WaitForQuit() {
    ScopedLock hold(quitMutex);
    while (!quitRequested) {
        quitCondition.Wait(quitMutex);
    }
}

// A name in the current folder that sorts by time and does not overwrite earlier pictures.
std::string NewScreenshotPath() {
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::string path = std::string("vantorel-") + stamp + ".png";
    for (int copy = 2; std::filesystem::exists(path); ++copy) {
        path = std::string("vantorel-") + stamp + "-" + std::to_string(copy) + ".png";
    }
    return path;
}

void ReportPicture(const std::string& path, const std::string& error) {
    if (error.empty()) {
        std::cout << "Screenshot saved to '" << path << "'" << std::endl;
    } else {
        std::cerr << "Error: " << error << std::endl;
    }
}

void SaveScreenshot() {
    const std::string path = NewScreenshotPath();
    window->Capture(window->FramesDrawn() + 1, path,
                    [path](const std::string& error) { ReportPicture(path, error); });
}

void OnExplorerKey(const KeyboardInput::KeyEvent& event) {
    if (!event.pressed) {
        return;
    }
    if (event.key == KeyboardInput::Escape) {
        RequestQuit();
    } else if (event.key == KeyboardInput::F) {
        window->SetFullScreen(!window->IsFullScreen());
    } else if (event.key == screenshotKey) {
        SaveScreenshot();
    }
}

// Batch mode: after the last frame (saved first, when asked for), the program quits.
void EndAfterFrames(const ExplorerOptions& options) {
    const std::string path = options.screenshotPath;
    window->Capture(*options.frames, path, [path](const std::string& error) {
        if (!path.empty()) {
            ReportPicture(path, error);
        }
        batchPictureFailed = !error.empty();
        RequestQuit();
    });
}

int Explore(const ExplorerOptions& options) {
    // A folder holding "symbols.txt" is a world as well, read without names by the engine.
    const bool isFolder = std::filesystem::is_directory(options.worldPath);
    if (!isFolder) {
        ScopedFStream<std::ifstream> probe(options.worldPath);
    }
    std::cout << "Loading '" << options.worldPath << "'" << std::endl;

    FileFetcher fetcher(fetcherBufferBudget);
    ResourceManager resources(&StandardAllocator::Instance(), resourceBudget, fetcher);
    std::unique_ptr<ToolWorldDefinition> worldFile;
    std::unique_ptr<WorldDefinition> worldFolder;
    if (isFolder) {
        worldFolder = std::make_unique<WorldDefinition>(&resources);
        worldFolder->LoadFromDirectory(options.worldPath);
    } else {
        worldFile = std::make_unique<ToolWorldDefinition>(&resources, options.worldPath);
    }
    WorldDefinition& world = isFolder ? *worldFolder : worldFile->World();

    window.Construct(windowTitle, windowWidth, windowHeight);
    GenericWindow::CloseListenerConnection closeConnection(&*window, RequestQuit);
    KeyboardInput::KeyListenerConnection keyConnection(window->GetKeyboardInput(), OnExplorerKey);
    if (options.frames) {
        EndAfterFrames(options);
    }
    // Only now can the user act on the window: a request made earlier would reach nobody.
    window->Show();
    {
        Vantorel explorer(&world, window->GetGraphicsContext(), window->GetKeyboardInput(),
                          window->GetMouseInput());
        WaitForQuit();
    }
    return batchPictureFailed ? batchFailed : 0;
}

}  // namespace

int main(int argc, char** argv) {
    ExplorerOptions options;
    try {
        options = ExplorerOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const GeneralException& error) {
        std::cerr << error.what() << "\n" << usageLine << std::endl;
        return -1;
    }
    if (options.help) {
        std::cout << ExplorerOptions::HelpText() << std::flush;
        return 0;
    }
    if (options.worldPath.empty()) {
        std::cerr << usageLine << std::endl;
        return -1;
    }
    if (options.seed) {
        std::srand(*options.seed);
    }
    try {
        return Explore(options);
    } catch (const std::exception& error) {
        std::cerr << "FATAL ERROR: " << error.what() << std::endl;
    }
    return 0;
}
