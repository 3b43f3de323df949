/*
 * Flies the explorer core over real files in a scratch folder and checks how it takes changes to
 * them. A test rewrites a file, the live world notices and hands a new world to a callback that
 * passes it to the core, and the recording graphics context notes the reds of the last frame.
 * These callbacks share the reds, error lines and swap count with the test, hence the locks and
 * the atomic. The live world has to be stopped before the core, and both before the notices are
 * read.
 */
#include "explorer/LiveWorld.h"

#include "Eventually.h"
#include "exploration/Vantorel.h"
#include "foundation/StandardAllocator.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "tests/world/ScratchFolder.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A cube painted with the one material of "colours.mtl".
constexpr const char* boxObj =
    "mtllib colours.mtl\n"
    "o box\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "usemtl paint\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n";

std::string Paint(const std::string& diffuse) {
    return "newmtl paint\nKd " + diffuse + "\n";
}

// The explorer core flying a world file of one self-similar symbol drawn with box.obj, and the
// live world following its files. What the core is handed and what it draws are counted.
class LiveWorldTest : public testing::Test {
protected:
    // The files have to exist before WorldSource loads them, and the live world comes last because
    // its callback uses the explorer.
    LiveWorldTest() {
        Write("box.obj", boxObj);
        Write("colours.mtl", Paint("1 0 0"));
        SaveWorld("Box");
        shown = std::make_unique<WorldSource>(worldFile, &resources);
        explorer = std::make_unique<Vantorel>(&shown->World(), &graphics, &keyboard, &mouse,
                                              Vantorel::Clock::Steady(), report, notices);
        live = std::make_unique<LiveWorld>(
            worldFile, shown->World(), resources,
            [this](WorldSwap swap) {
                // The count rises after the hand-over, so a test that sees it knows the core has
                // been given the swap, not that a frame has shown it.
                explorer->ReplaceWorld(std::move(swap));
                ++swaps;
            },
            [this](const std::string& line) {
                std::lock_guard hold(errorsLock);
                errors.push_back(line);
            });
    }

    ~LiveWorldTest() override {
        live.reset();
        explorer.reset();
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << text;
    }

    // As the editor saves: one symbol of this name, with box.obj, filling its cube with eight
    // copies of itself at half size, so that some are in view wherever the viewer is.
    void SaveWorld(const std::string& name) {
        ToolWorldDefinition world(nullptr);
        ToolSymbol* symbol = world.AddSymbol(name);
        world.SetModel(symbol, folder / "box.obj");
        ToolProduction* production = world.CreateProduction(symbol, NoFade);
        for (int octant = 0; octant < 8; ++octant) {
            Transform placement;
            for (int axis = 0; axis < 3; ++axis) {
                // Octant bits 0, 1 and 2 choose x, y and z: octant 5 goes to 0.75, 0.25, 0.75.
                placement.translation[axis] = (octant >> axis & 1) != 0 ? 0.75f : 0.25f;
            }
            world.SetChildTransform(production, world.AddChild(production, symbol), placement);
        }
        world.Save(worldFile);
    }

    // The diffuse reds of the last frame drawn.
    std::set<float> Reds() {
        std::lock_guard hold(lock);
        return reds;
    }

    // Compares the whole set, so a frame that mixes old and new reds, or draws nothing, does not
    // count. The reds compared are 0, 0.25 and 1, which a float holds without rounding.
    bool Draws(float red) {
        return Eventually([&] { return Reds() == std::set<float>{red}; }, 60.0);
    }

    std::vector<std::string> ErrorLines() {
        std::lock_guard hold(errorsLock);
        return errors;
    }

    // Long enough for a second report of one change to have come.
    static void Settle() { std::this_thread::sleep_for(4 * LiveWorld::QuietTime); }

    // Declaration order matters: the paths come from the scratch folder, the manager uses the
    // fetcher, and the lock and set must outlive the graphics callback that uses them.
    ScratchFolder scratch{"tessary-live"};
    const std::filesystem::path& folder = scratch.Path();
    const std::filesystem::path worldFile = folder / "world.tsy";
    FileFetcher fetcher{10000000};
    ResourceManager resources{&StandardAllocator::Instance(), 100000000, fetcher};
    std::mutex lock;
    std::set<float> reds;
    RecordingGraphicsContext graphics{[this](GraphicsFrame& frame) {
        // Gathered in a local set first, so the lock is held just for the assignment and a reader
        // sees whole frames.
        std::set<float> drawn;
        for (std::uint32_t i = 0; i < frame.ItemCount(); ++i) {
            if (const ModelMaterial* material = frame.GetItem(i).material) {
                drawn.insert(material->diffuse[0]);
            }
        }
        std::lock_guard hold(lock);
        reds = drawn;
    }};
    KeyboardInput keyboard;
    MouseInput mouse;
    std::ostringstream report;
    std::ostringstream notices;
    std::mutex errorsLock;
    std::vector<std::string> errors;
    std::atomic<int> swaps = 0;
    std::unique_ptr<WorldSource> shown;
    std::unique_ptr<Vantorel> explorer;
    std::unique_ptr<LiveWorld> live;
};

// Told what the loading read, the follower reads nothing of the world again (a damaged file in
// its place says nothing) and still follows the model's library.
TEST_F(LiveWorldTest, WhatTheLoadingReadIsNotReadAgain) {
    // The fixture's own follower is stopped before the file is damaged, or it could report the
    // damage itself.
    live.reset();
    Write("world.tsy", "no longer a world");
    live = std::make_unique<LiveWorld>(
        worldFile, shown->World(), resources,
        [this](WorldSwap swap) { explorer->ReplaceWorld(std::move(swap)); },
        [this](const std::string& line) {
            std::lock_guard hold(errorsLock);
            errors.push_back(line);
        },
        LiveWorld::Loaded{shown->SymbolNames(), shown->FilesRead()});
    EXPECT_TRUE(ErrorLines().empty());
    SaveWorld("Box");
    Write("colours.mtl", Paint("0.25 0 0"));
    EXPECT_TRUE(Draws(0.25f));
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(LiveWorldTest, ASavedMaterialIsDrawnWithTheViewerKept) {
    ASSERT_TRUE(Draws(1.0f));
    Write("colours.mtl", Paint("0 0 1"));
    EXPECT_TRUE(Draws(0.0f));
    // The extra face keeps the same material, so the reds cannot show this reload and the swap
    // count has to.
    Write("box.obj", std::string(boxObj) + "usemtl paint\nf 1 2 3\n");
    EXPECT_TRUE(Eventually([&] { return swaps == 2; }, 60.0));
    Settle();
    EXPECT_EQ(swaps, 2) << "each settled save is one reload";
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
    // The notices are a plain stream that the core holds, so the core is destroyed before they are
    // read.
    live.reset();
    explorer.reset();
    EXPECT_EQ(notices.str(), "") << "the top symbol stayed, and the viewer with it";
}

// A debugger or `top -H` tells the explorer's threads apart by these names.
TEST_F(LiveWorldTest, EveryThreadOfTheFlyingCoreCarriesTheNameOfWhatItOwns) {
    ASSERT_TRUE(Draws(1.0f));
    // A multiset keeps duplicates, so two threads with one name would fail the count of 1. Threads
    // with names not in the list below are ignored.
    std::multiset<std::string> names;
    // Linux lists each thread as a folder here, with its name in `comm`; the core must already be
    // drawing, or its threads might not have started.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        names.insert(name);
    }
    for (const char* name : {"frame", "fetch-1", "fetch-2", "fetch-3", "fetch-4", "open",
                             "create-1", "complete", "destroy", "watch"}) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
}

TEST_F(LiveWorldTest, ABadSaveKeepsTheLastGoodWorldWithOneLineAndTheNextGoodOneIsTaken) {
    const std::string goodWorld = [&] {
        std::ifstream in(worldFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const struct {
        std::string what;
        std::function<void()> spoil;
        std::function<void()> mend;
        std::string named;
    } cases[] = {
        {"damaged world file", [&] { Write("world.tsy", goodWorld.substr(0, 9)); },
         [&] { Write("world.tsy", goodWorld); }, "world.tsy"},
        {"damaged OBJ", [&] { Write("box.obj", "o box\nf 1 2 3\n"); },
         [&] { Write("box.obj", boxObj); }, "box.obj"},
        {"vanished OBJ", [&] { std::filesystem::remove(folder / "box.obj"); },
         [&] { Write("box.obj", boxObj); }, "box.obj"},
    };
    ASSERT_TRUE(Draws(1.0f));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both counts carry over from the cases before, so the checks below compare with these
        // values.
        const int before = swaps;
        const std::size_t lines = ErrorLines().size();
        c.spoil();
        ASSERT_TRUE(Eventually([&] { return ErrorLines().size() > lines; }, 60.0));
        // Without this wait a second line for the same failure could arrive after the count was
        // checked.
        Settle();
        const std::vector<std::string> now = ErrorLines();
        ASSERT_EQ(now.size(), lines + 1);
        EXPECT_EQ(now.back().rfind("Error: ", 0), 0u) << now.back();
        EXPECT_NE(now.back().find(c.named), std::string::npos) << now.back();
        EXPECT_EQ(swaps, before);
        EXPECT_TRUE(Draws(1.0f)) << "the last good world is still flown";

        c.mend();
        EXPECT_TRUE(Eventually([&] { return swaps == before + 1; }, 60.0));
        EXPECT_TRUE(Draws(1.0f));
    }
    // The total also shows that no mend added a line.
    Settle();
    EXPECT_EQ(ErrorLines().size(), std::size(cases));
}

TEST_F(LiveWorldTest, AWorldSavedWithoutTheTopSymbolStartsTheFlightAgainWithANotice) {
    ASSERT_TRUE(Draws(1.0f));
    SaveWorld("Crate");
    ASSERT_TRUE(Eventually([&] { return swaps == 1; }, 60.0));
    // A counted swap is handed over but perhaps not yet taken up, so two more frames pass before
    // the core is stopped.
    ASSERT_TRUE(graphics.WaitForFrames(graphics.Frames() + 2));
    live.reset();
    explorer.reset();
    EXPECT_EQ(notices.str(),
              "Notice: the reloaded world has no symbol 'Box', where the flight was; it starts "
              "again at the start.\n");
}

TEST_F(LiveWorldTest, AThousandReloadsWhileFlyingKeepMemoryAndThreadsFlat) {
    const auto threads = [] {
        const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
        return std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks));
    };
    const auto reload = [&](int round) {
        // Alternates green and blue so each round changes the file. The two measurements follow
        // rounds 9 and 999, both odd and so blue, and compare the same content.
        Write("colours.mtl", Paint(round % 2 == 0 ? "0 1 0" : "0 0 1"));
        live->Reload({folder / "colours.mtl"});
    };
    const auto settled = [&] {
        // Gives pending reloads time to finish and further frames to be drawn, so that what the
        // old worlds held can be released before it is measured.
        Settle();
        EXPECT_TRUE(graphics.WaitForFrames(graphics.Frames() + 3));
        return std::pair(resources.BytesInUse(), threads());
    };
    // Ten rounds go first so that memory and threads that are obtained once and kept do not count
    // as growth.
    for (int round = 0; round < 10; ++round) {
        reload(round);
    }
    const auto [bytes, threadCount] = settled();
    for (int round = 10; round < 1000; ++round) {
        reload(round);
    }
    const auto [bytesAfter, threadsAfter] = settled();
    EXPECT_EQ(bytesAfter, bytes);
    EXPECT_EQ(threadsAfter, threadCount);
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
}

}  // namespace
