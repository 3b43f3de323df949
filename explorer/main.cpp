#include "exploration/FlightFile.h"
#include "exploration/FlightRecorder.h"
#include "exploration/FlightReplay.h"
#include "exploration/Vantorel.h"
#include "explorer/ExplorerOptions.h"
#include "explorer/LiveWorld.h"
#include "foundation/ConditionVariable.h"
#include "foundation/Connection.h"
#include "foundation/Exceptions.h"
#include "foundation/Mutex.h"
#include "foundation/PotentialObject.h"
#include "foundation/ScopedFStream.h"
#include "foundation/StandardAllocator.h"
#include "platform/KeyboardInput.h"
#include "platform/MouseInput.h"
#include "platform/egl/EGLRenderSurface.h"
#include "platform/sdl/OSWindow.h"
#include "rendering/RenderThread.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldDigest.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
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

// The frame's number lets a screenshot be found again among the frames of a replayed flight.
void ReportPicture(const std::string& path, std::uint64_t frame, const std::string& error) {
    if (error.empty()) {
        std::cout << "Screenshot of frame " << frame << " saved to '" << path << "'" << std::endl;
    } else {
        std::cerr << "Error: " << error << std::endl;
    }
}

void SaveScreenshot() {
    const std::string path = NewScreenshotPath();
    const std::uint64_t frame = window->FramesDrawn() + 1;
    window->Capture(frame, path,
                    [path, frame](const std::string& error) { ReportPicture(path, frame, error); });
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

// Asks for a picture of a coming frame, as RenderThread::Capture does.
using CaptureFrame =
    std::function<void(std::uint64_t frame, std::string path, RenderThread::CaptureDone done)>;

std::string FramePath(const std::string& folder, std::uint64_t frame) {
    constexpr std::size_t digits = 6;
    char number[24];
    const auto written = std::to_chars(number, number + sizeof number, frame);
    std::string name(number, written.ptr);
    name.insert(0, digits - std::min(digits, name.size()), '0');
    return (std::filesystem::path(folder) / ("frame-" + name + ".png")).string();
}

// Saves frames `frame` to `last` in `folder`, each capture asking for the next once it is done,
// so that one request waits at a time; after the last, the program quits. The frame thread
// stays at most one frame ahead of the drawing, so no frame is skipped however slowly they
// are written.
void SaveFrames(const CaptureFrame& capture, std::uint64_t frame, std::uint64_t last,
                const std::string& folder, const std::string& pace) {
    const std::string path = FramePath(folder, frame);
    capture(frame, path, [=](const std::string& error) {
        if (!error.empty()) {
            ReportPicture(path, frame, error);
            batchPictureFailed = true;
            RequestQuit();
        } else if (frame < last) {
            SaveFrames(capture, frame + 1, last, folder, pace);
        } else {
            std::cout << "Saved " << last << " frames in '" << folder << "'" << pace << std::endl;
            RequestQuit();
        }
    });
}

// Batch mode: after frame `last` (saved first, when asked for), the program quits. The frames
// of a replay are saved as they are drawn when a folder is given.
void EndAfterFrames(const CaptureFrame& capture, std::uint64_t last, const ExplorerOptions& options,
                    const std::string& pace) {
    const std::string path = options.screenshotPath;
    const bool savingFrames = !options.framesFolder.empty();
    if (savingFrames || !path.empty()) {
        capture(last, path, [path, last, savingFrames](const std::string& error) {
            if (!path.empty()) {
                ReportPicture(path, last, error);
            }
            batchPictureFailed = batchPictureFailed || !error.empty();
            if (!savingFrames) {
                RequestQuit();
            }
        });
    }
    if (savingFrames) {
        std::filesystem::create_directories(options.framesFolder);
        SaveFrames(capture, 1, last, options.framesFolder, pace);
    } else if (path.empty()) {
        capture(last, "", [](const std::string&) { RequestQuit(); });
    }
}

// The flight to replay, checked against the world before the world is loaded.
std::optional<FlightFile> ReadFlight(const ExplorerOptions& options) {
    if (options.replayPath.empty()) {
        return std::nullopt;
    }
    FlightFile flight = FlightFile::Read(options.replayPath);
    flight.CheckWorld(options.worldPath, WorldDigest(options.worldPath));
    return flight;
}

// ", flown at 59.8 frames a second": the rate at which a video of the frames plays at the
// flight's own pace. Empty without time.
std::string Pace(const std::vector<FrameStep>& frames, std::uint64_t count) {
    double seconds = 0.0;
    for (std::uint64_t i = 0; i < count && i < frames.size(); ++i) {
        seconds += frames[i].dt;
    }
    if (!(seconds > 0.0)) {
        return "";
    }
    char rate[32];
    const auto written =
        std::to_chars(rate, rate + sizeof rate, static_cast<double>(count) / seconds,
                      std::chars_format::fixed, 1);
    return ", flown at " + std::string(rate, written.ptr) + " frames a second";
}

// The world's last path element ("worlds/forest/" gives "forest"), for the flight's header.
std::string WorldName(const std::string& path) {
    std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
    if (normal.filename().empty()) {
        normal = normal.parent_path();
    }
    const std::string name = normal.filename().string();
    return name.empty() ? path : name;
}

// Pictures drawn at another shape than the flight's would come out stretched: the flight's
// frames keep the projection they were flown with, so that they replay exactly.
void CheckShape(const std::pair<int, int>& size, const FlightFile& flight) {
    if (flight.frames.empty()) {
        return;
    }
    constexpr double tolerance = 0.01;
    const auto [width, height] = size;
    const FrameStep& first = flight.frames.front();
    const double asked = static_cast<double>(width) / height;
    const double flown = static_cast<double>(first.width) / first.height;
    if (std::abs(asked - flown) > tolerance * flown) {
        throw GeneralException(
            "--size " + std::to_string(width) + "x" + std::to_string(height) +
            " does not have the shape of the flight's pictures (" + std::to_string(first.width) +
            "x" + std::to_string(first.height) + "): choose one of the same proportions, such as " +
            std::to_string(2 * first.width) + "x" + std::to_string(2 * first.height));
    }
}

int Explore(const ExplorerOptions& options) {
    // A folder holding "symbols.txt" is a world as well, read without names by the engine.
    const bool isFolder = std::filesystem::is_directory(options.worldPath);
    if (!isFolder) {
        ScopedFStream<std::ifstream> probe(options.worldPath);
    }
    std::cout << "Loading '" << options.worldPath << "'" << std::endl;

    std::optional<FlightFile> flight = ReadFlight(options);
    if (flight && options.frameSize) {
        CheckShape(*options.frameSize, *flight);
    }
    std::optional<std::uint64_t> lastFrame = options.frames;
    std::optional<FlightReplay> replay;
    std::string pace;
    unsigned seed = options.seed.value_or(RandomSequence::DefaultSeed);
    if (flight) {
        seed = flight->seed;
        lastFrame = std::min<std::uint64_t>(flight->frames.size(),
                                            options.frames.value_or(flight->frames.size()));
        pace = Pace(flight->frames, *lastFrame);
        replay.emplace(std::move(flight->frames));
    }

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

    // Opened once the world has loaded, so that a world that fails leaves no flight behind.
    std::ofstream recording;
    std::optional<FlightRecorder> recorder;
    if (!options.recordPath.empty()) {
        recording.open(options.recordPath, std::ios::binary | std::ios::trunc);
        if (!recording) {
            throw GeneralException("Cannot write the flight to '" + options.recordPath + "'");
        }
        recorder.emplace(recording, options.recordPath, seed, WorldName(options.worldPath),
                         WorldDigest(options.worldPath));
    }
    FrameSteps* steps = recorder ? static_cast<FrameSteps*>(&*recorder)
                        : replay ? &*replay
                                 : nullptr;

    const auto fly = [&](GraphicsContext* graphics, KeyboardInput* keyboard, MouseInput* mouse,
                         const CaptureFrame& capture) {
        if (lastFrame == 0u) {
            RequestQuit();
        } else if (lastFrame) {
            EndAfterFrames(capture, *lastFrame, options, pace);
        }
        Vantorel explorer(&world, graphics, keyboard, mouse, Vantorel::Clock::Steady(), std::cout,
                          std::cerr, steps, seed);
        std::optional<LiveWorld> live;
        if (options.Watches()) {
            live.emplace(
                options.worldPath, world, resources,
                [&explorer](WorldSwap swap) { explorer.ReplaceWorld(std::move(swap)); },
                [](const std::string& line) { std::cerr << line << std::endl; });
        }
        WaitForQuit();
    };
    if (options.frameSize) {
        // No window: the replay draws into an off-screen surface, and no one presses keys.
        const auto [width, height] = *options.frameSize;
        EGLRenderSurface surface(width, height);
        RenderThread graphics(surface, width, height, RenderThread::Start::Now, 0);
        KeyboardInput keyboard;
        MouseInput mouse;
        fly(&graphics, &keyboard, &mouse,
            [&graphics](std::uint64_t frame, std::string path, RenderThread::CaptureDone done) {
                graphics.Capture(frame, std::move(path), std::move(done));
            });
    } else {
        window.Construct(windowTitle, windowWidth, windowHeight);
        GenericWindow::CloseListenerConnection closeConnection(&*window, RequestQuit);
        KeyboardInput::KeyListenerConnection keyConnection(window->GetKeyboardInput(),
                                                           OnExplorerKey);
        // Only now can the user act on the window: a request made earlier would reach nobody.
        window->Show();
        fly(window->GetGraphicsContext(), window->GetKeyboardInput(), window->GetMouseInput(),
            [](std::uint64_t frame, std::string path, RenderThread::CaptureDone done) {
                window->Capture(frame, std::move(path), std::move(done));
            });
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
    try {
        return Explore(options);
    } catch (const std::exception& error) {
        std::cerr << "FATAL ERROR: " << error.what() << std::endl;
    }
    return 0;
}
