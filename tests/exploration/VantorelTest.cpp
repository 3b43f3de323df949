/*
 * Flies small worlds with a real frame thread and checks what passes between it and the test:
 * frames, input events, clock readings, report and error lines, swapped worlds and path keys. The
 * graphics context is a recorder whose callback runs on the frame thread, so a test can inspect a
 * frame, hold the thread inside it or throw from it. Tests wait for frames, promises or a
 * condition instead of sleeping, and destroy the explorer, which joins the thread, before they
 * read its final output.
 */
#include "exploration/Vantorel.h"

#include "exploration/CameraPath.h"
#include "foundation/Exceptions.h"
#include "tests/support/ExampleWorlds.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "tests/world/ModelFixture.h"
#include "tests/world/ScratchFolder.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldDefinition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every call to now() advances by `step` ticks of 10 per second.
struct FakeClock {
    explicit FakeClock(std::int64_t step) : step(step) {}

    // The returned function captures this, so the FakeClock has to outlive the explorer that uses
    // it; the tests declare it first. fetch_add gives the value before the increment, so with a
    // step of 3 the readings are 0, 3, 6 and so on.
    Vantorel::Clock Clock() {
        return {[this] { return step * calls.fetch_add(1); }, 10};
    }

    std::int64_t step;
    // Also tells how often the clock was read, from which the tests work out whether the frame
    // loop ran and for how many iterations. It is atomic because the frame thread increments it.
    std::atomic<std::int64_t> calls = 0;
};

// Holds a world whose one symbol contains itself at half size, along with the input devices and
// output streams. The explorer works on pointers and references to these members, so it has to be
// gone before the fixture is.
class VantorelTest : public testing::Test {
protected:
    VantorelTest() {
        Symbol* a = world.AddSymbol(std::make_unique<Symbol>());
        auto production = std::make_unique<Production>(a, FadeIn);
        production->AddChild(Matrix4::UniformScale(0.5f), a);
        world.AddProduction(std::move(production));
    }

    // Returns the explorer by pointer so that a test can choose the moment its thread is stopped
    // and joined, by calling reset, and look at the results afterwards.
    std::unique_ptr<Vantorel> Start(RecordingGraphicsContext& graphics, FakeClock& clock) {
        return std::make_unique<Vantorel>(&world, &graphics, &keyboard, &mouse, clock.Clock(),
                                          report, errors);
    }

    WorldDefinition world{nullptr};
    KeyboardInput keyboard;
    MouseInput mouse;
    std::ostringstream report;
    std::ostringstream errors;
};

TEST_F(VantorelTest, EmptyWorldIsRefusedWithoutStartingTheFrameThread) {
    WorldDefinition empty(nullptr);
    RecordingGraphicsContext graphics;
    FakeClock clock(1);
    try {
        Vantorel explorer(&empty, &graphics, &keyboard, &mouse, clock.Clock(), report, errors);
        FAIL() << "an empty world was accepted";
    } catch (const GeneralException& e) {
        EXPECT_STREQ(e.what(), "WorldDefinition must have at least 1 symbol in it.");
    }
    // No reading of the clock and no frame: the constructor threw before the frame loop began.
    EXPECT_EQ(clock.calls, 0);
    EXPECT_EQ(graphics.Frames(), 0);
}

TEST_F(VantorelTest, FrameRateIsReportedWhenMoreThanASecondHasPassed) {
    RecordingGraphicsContext graphics;
    FakeClock clock(3);  // 0.3 s per iteration
    auto explorer = Start(graphics, clock);
    ASSERT_TRUE(graphics.WaitForFrames(13));
    // The thread must have ended before calls is read, or the count could move on between the
    // expected text and the report.
    explorer.reset();

    // One reading is the starting time and each later one closes an iteration, so 14 readings make
    // 13 iterations.
    const std::int64_t iterations = clock.calls - 1;
    // At 0.3 s each, three iterations make 0.9 s and the fourth passes one second at 1.2 s, so a
    // line comes after every fourth. The terms are added one by one, since a float sum may round
    // differently from 1.2f and the printed rate has to match exactly.
    const float elapsed = 0.3f + 0.3f + 0.3f + 0.3f;
    std::ostringstream line;
    line << "FPS: " << 4.0f / elapsed << "\n";
    std::string expected;
    // Integer division drops an unfinished group: 13 iterations give 3 lines, and the last
    // iteration is not reported.
    for (std::int64_t i = 0; i < iterations / 4; ++i) {
        expected += line.str();
    }
    EXPECT_EQ(report.str(), expected);
    EXPECT_EQ(errors.str(), "");
}

TEST_F(VantorelTest, ListenersAreConnectedWhileRunningAndGoneAfterDestruction) {
    RecordingGraphicsContext graphics;
    FakeClock clock(1);
    auto explorer = Start(graphics, clock);
    ASSERT_TRUE(graphics.WaitForFrames(2));
    keyboard.FireKeyEvent({KeyboardInput::W, true});
    mouse.FireMove({10, -10});
    // Counted from the present number of frames, so that frames are handed over after the events
    // were fired.
    ASSERT_TRUE(graphics.WaitForFrames(graphics.Frames() + 2));
    explorer.reset();
    // A listener left behind would now call into a destroyed object.
    keyboard.FireKeyEvent({KeyboardInput::W, false});
    mouse.FireMove({10, -10});
    EXPECT_EQ(errors.str(), "");
}

// The frame thread starts inside the constructor: a look set after it would miss the frames
// already built, and a replay's first picture would come out in the default look.
TEST_F(VantorelTest, TheLookGivenAtTheStartIsTheFirstFramesLook) {
    std::vector<Look::Style> styles;
    std::mutex stylesLock;
    // The callback runs on the frame thread while the test waits on its own, hence the lock around
    // the vector.
    RecordingGraphicsContext graphics([&](GraphicsFrame& frame) {
        std::lock_guard hold(stylesLock);
        styles.push_back(frame.GetLook().style);
    });
    FakeClock clock(1);
    const Look classic = Look::For(Look::Style::Classic, Look::Output::Window);
    // If Classic were the default look, the test would pass even with the argument ignored.
    ASSERT_NE(classic.style, Look::ExplorerDefault().style);
    // The arguments between the error stream and the drawing are neutral values, needed only to
    // reach the last parameter.
    auto explorer =
        std::make_unique<Vantorel>(&world, &graphics, &keyboard, &mouse, clock.Clock(), report,
                                   errors, nullptr, RandomSequence::DefaultSeed, std::nullopt,
                                   Vantorel::FailureHandler{}, Vantorel::Drawing{classic});
    ASSERT_TRUE(graphics.WaitForFrames(3));
    explorer.reset();
    std::lock_guard hold(stylesLock);
    // Checks the frames from the very first, since a look that arrived late would show only there.
    for (std::size_t i = 0; i < styles.size(); ++i) {
        EXPECT_EQ(styles[i], Look::Style::Classic) << "frame " << i + 1;
    }
}
// The frames do not wait for the models: with every model file held back, frames come and
// draw nothing; once the models are in, the frames after them draw the world.
TEST_F(VantorelTest, FramesComeBeforeTheModelsAreInAndShowThemOnceTheyAre) {
    const ScratchFolder scratch("tessary-vantorel");
    // Keeps the model files from being fetched until Release, which makes the time before the
    // models arrive as long as the test needs.
    FetcherHeldBack held(scratch.Path() / "blocker.bin");
    ASSERT_TRUE(held.Holding());
    ToolWorldDefinition loading(held.Resources(), ExampleWorldsFolder() / "self-similar.tsy");
    std::mutex itemsLock;
    std::vector<std::uint32_t> items;
    RecordingGraphicsContext graphics([&](GraphicsFrame& frame) {
        std::lock_guard hold(itemsLock);
        items.push_back(frame.ItemCount());
    });
    FakeClock clock(1);
    auto explorer = std::make_unique<Vantorel>(&loading.World(), &graphics, &keyboard, &mouse,
                                               clock.Clock(), report, errors);
    ASSERT_TRUE(graphics.WaitForFrames(3));
    // Checked after three frames have come, so those frames cannot have waited for a model.
    // Symbols without a model give a null ModelInfo and are passed over.
    for (const auto& symbol : loading.Symbols()) {
        if (const ToolSymbol::ModelInfo* model = symbol->GetModelInfo()) {
            ASSERT_FALSE(model->model.IsReady()) << symbol->Name();
        }
    }
    // The number of frames recorded while the models were held back. Further down, a larger count
    // proves that the last entry belongs to a later frame.
    std::size_t before = 0;
    {
        std::lock_guard hold(itemsLock);
        before = items.size();
        for (const std::uint32_t count : items) {
            EXPECT_EQ(count, 0u);
        }
    }

    held.Release();
    for (const auto& symbol : loading.Symbols()) {
        if (const ToolSymbol::ModelInfo* model = symbol->GetModelInfo()) {
            ASSERT_NE(model->model.Get(), nullptr) << symbol->Name();
        }
    }
    // The frame thread is at most one frame ahead of the one handed over: two more are built
    // once every model is in.
    ASSERT_TRUE(graphics.WaitForFrames(graphics.Frames() + 3));
    explorer.reset();
    std::lock_guard hold(itemsLock);
    // Without this check, items.back() could be one of the empty frames from before the release.
    ASSERT_GT(items.size(), before);
    EXPECT_GT(items.back(), 0u);
    EXPECT_EQ(errors.str(), "");
}

// The failure handler is how the program learns that nothing more will be drawn: it runs once
// the error line is out.
TEST_F(VantorelTest, FailureEndsTheFrameThreadWithAnErrorLineNamingItThenTellsTheHandler) {
    const struct {
        std::function<void()> fail;
        std::string line;
    } cases[] = {
        {[] { throw std::runtime_error("the device was lost"); }, "Error: the device was lost\n"},
        {[] { throw OutOfMemory(); }, "Error: out of memory\n"},
    };
    for (const auto& c : cases) {
        // A promise can be set only once, so each case relies on the callback running for one
        // frame and on the handler being called a single time.
        std::promise<void> failing;
        RecordingGraphicsContext graphics([&](GraphicsFrame&) {
            failing.set_value();
            c.fail();
        });
        std::future<void> failed = failing.get_future();
        FakeClock clock(1);
        std::ostringstream lines;
        std::promise<std::string> handled;
        std::future<std::string> linesWhenHandled = handled.get_future();
        // The handler copies the error stream at the moment it is called. If it ran before the
        // line was written, the copy would be empty and the comparison below would fail.
        auto explorer = std::make_unique<Vantorel>(
            &world, &graphics, &keyboard, &mouse, clock.Clock(), report, lines, nullptr,
            RandomSequence::DefaultSeed, std::nullopt, [&] { handled.set_value(lines.str()); });
        // The order is signal, throw, error line, handler. The waits are bounded so that a thread
        // that gets stuck fails the test instead of hanging it.
        ASSERT_EQ(failed.wait_for(std::chrono::minutes(1)), std::future_status::ready);
        ASSERT_EQ(linesWhenHandled.wait_for(std::chrono::minutes(1)), std::future_status::ready);
        EXPECT_EQ(linesWhenHandled.get(), c.line);
        // The thread ends by itself; the destructor still joins it.
        explorer.reset();
        // Read again after the join, to show that ending the thread adds nothing to the error
        // line.
        EXPECT_EQ(lines.str(), c.line);
        EXPECT_EQ(report.str(), "");
        // The explorer is gone by now, so this event must find no listener left from it.
        keyboard.FireKeyEvent({KeyboardInput::W, true});
    }
}

TEST_F(VantorelTest, SwappedWorldIsFlownAndTheWorldBeforeItLetGoWhileFlying) {
    const auto selfSimilar = [](std::function<void(WorldDefinition*)> letGo) {
        // The function passed in is the deleter of the shared pointer, so it runs when the last
        // owner lets go, on the thread of that owner.
        std::shared_ptr<WorldDefinition> copy(new WorldDefinition(nullptr), std::move(letGo));
        Symbol* a = copy->AddSymbol(std::make_unique<Symbol>());
        auto production = std::make_unique<Production>(a, FadeIn);
        production->AddChild(Matrix4::UniformScale(0.5f), a);
        copy->AddProduction(std::move(production));
        return copy;
    };
    const auto deleteWorld = [](WorldDefinition* world) { delete world; };
    RecordingGraphicsContext graphics;
    FakeClock clock(1);
    auto explorer = Start(graphics, clock);
    ASSERT_TRUE(graphics.WaitForFrames(2));

    // The frame count when the first swapped world is let go, which happens on the frame
    // thread.
    std::promise<int> letGo;
    std::future<int> framesWhenLetGo = letGo.get_future();
    auto kept = selfSimilar([&](WorldDefinition* world) {
        letGo.set_value(graphics.Frames());
        delete world;
    });
    // A swap consists of the new world, a function that finds the new symbol for an old one, and a
    // function that names a symbol. Here the old start symbol has a counterpart, so the flight
    // carries on without a notice.
    explorer->ReplaceWorld({kept,
                            [old = world.Symbols().front(), next = kept->Symbols().front()](
                                const Symbol* symbol) { return symbol == old ? next : nullptr; },
                            [](const Symbol*) { return std::string("A"); }});
    // Gives up the test's own share. With it still held, the deleter could not run when the
    // explorer lets the world go.
    kept.reset();
    ASSERT_TRUE(graphics.WaitForFrames(graphics.Frames() + 2));
    // A wait of zero seconds only polls: timeout means that the deleter has not run yet.
    EXPECT_EQ(framesWhenLetGo.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the world flown is kept while it is flown";
    EXPECT_EQ(errors.str(), "");

    // This swap finds no counterpart for any symbol, so the flight starts again and the notice
    // expected at the end is written.
    explorer->ReplaceWorld({selfSimilar(deleteWorld), [](const Symbol*) { return nullptr; },
                            [](const Symbol*) { return std::string("A"); }});
    const int framesWhenReplaced = graphics.Frames();
    ASSERT_EQ(framesWhenLetGo.wait_for(std::chrono::minutes(1)), std::future_status::ready)
        << "the world flown before is let go once replaced";
    // The frame begun after the swap takes it up, and the world before it goes when that frame
    // ends, before the next one is handed over.
    EXPECT_LE(framesWhenLetGo.get(), framesWhenReplaced + 2);

    // An empty world is refused on the calling thread, and the frames awaited next show that the
    // flight goes on with the world it had.
    EXPECT_THROW(explorer->ReplaceWorld({std::make_shared<WorldDefinition>(nullptr), {}, {}}),
                 GeneralException);
    ASSERT_TRUE(graphics.WaitForFrames(graphics.Frames() + 2));
    explorer.reset();
    // One notice only, from the second swap. Its 'A' comes from the naming function.
    EXPECT_EQ(errors.str(),
              "Notice: the reloaded world has no symbol 'A', where the flight was; it starts "
              "again at the start.\n");
}

TEST_F(VantorelTest, ASwapGivingWayToANewerOneStillFindsTheSymbolsOfTheWorldFlown) {
    // The frame thread is held inside one frame while both swaps are made.
    std::atomic<bool> hold = false;
    std::promise<void> holding;
    std::promise<void> release;
    RecordingGraphicsContext graphics([&](GraphicsFrame&) {
        // exchange returns true only once after hold is set, so a single frame stops here. That
        // matters because neither promise can be used a second time.
        if (hold.exchange(false)) {
            holding.set_value();
            // Bounded, so that a failing test ends instead of leaving the thread held.
            release.get_future().wait_for(std::chrono::minutes(1));
        }
    });
    FakeClock clock(1);
    auto explorer = Start(graphics, clock);
    ASSERT_TRUE(graphics.WaitForFrames(2));
    hold = true;
    // From here on the frame thread is known to be inside a frame, so it cannot take up the first
    // swap before the second is made.
    ASSERT_EQ(holding.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);

    // Builds a world with one symbol and stores that symbol's address in the caller's variable,
    // for use by the lookup functions.
    const auto copy = [](Symbol*(&symbol)) {
        auto next = std::make_shared<WorldDefinition>(nullptr);
        symbol = next->AddSymbol(std::make_unique<Symbol>());
        return next;
    };
    Symbol* between = nullptr;
    Symbol* last = nullptr;
    const auto named = [](const Symbol*) { return std::string("A"); };
    explorer->ReplaceWorld({copy(between),
                            [old = world.Symbols().front(), &between](const Symbol* symbol) {
                                return symbol == old ? between : nullptr;
                            },
                            named});
    // This lookup knows only the symbol of the world in between, not the one being flown. The
    // symbol has to go through both functions, old to between to last; asking this one alone would
    // give null and lead to a notice.
    explorer->ReplaceWorld(
        {copy(last), [&](const Symbol* symbol) { return symbol == between ? last : nullptr; },
         named});
    release.set_value();
    ASSERT_TRUE(graphics.WaitForFrames(graphics.Frames() + 2));
    explorer.reset();
    EXPECT_EQ(errors.str(), "") << "the top symbol was found through the world passed over";
}

// The keys come on the input thread; the frame thread takes them up in order and tells each
// change of the path's keys, K and Backspace only.
TEST_F(VantorelTest, PathKeysPressedOnTheInputThreadChangeThePathOnTheFrameThreadInOrder) {
    CameraPath path(world, {"A"});
    std::mutex lock;
    std::condition_variable told;
    std::vector<std::size_t> counts;
    // The callback is called on the frame thread after a change of the keys. It records the new
    // number of keys under the lock and wakes the test.
    Vantorel::PathFlying flying{&path,
                                [&](const CameraPath& changed) {
                                    std::lock_guard hold(lock);
                                    counts.push_back(changed.Keys().size());
                                    told.notify_all();
                                },
                                std::nullopt, nullptr};
    RecordingGraphicsContext graphics;
    FakeClock clock(1);
    auto explorer =
        std::make_unique<Vantorel>(&world, &graphics, &keyboard, &mouse, clock.Clock(), report,
                                   errors, nullptr, RandomSequence::DefaultSeed, flying);
    // The frame thread listens from its first frame on.
    ASSERT_TRUE(graphics.WaitForFrames(1));
    // K adds a key and Backspace removes one, while P, Home and W leave the number alone. The
    // counts told are therefore 1, 2, 3 and 2.
    for (const KeyboardInput::KeyCode key :
         {KeyboardInput::K, KeyboardInput::P, KeyboardInput::K, KeyboardInput::Home,
          KeyboardInput::K, KeyboardInput::Backspace, KeyboardInput::W}) {
        keyboard.FireKeyEvent({key, true});
        keyboard.FireKeyEvent({key, false});
    }
    {
        std::unique_lock hold(lock);
        // The condition is checked under the lock before waiting, so changes told before the test
        // gets here are not missed.
        ASSERT_TRUE(
            told.wait_for(hold, std::chrono::minutes(1), [&] { return counts.size() == 4; }))
            << errors.str() << counts.size();
    }
    // The path and the counts belong to the frame thread while it runs, so the join comes before
    // they are compared.
    explorer.reset();
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3, 2}));
    ASSERT_EQ(path.Keys().size(), 2u);
    // The time follows from KeySpacing and not from how quickly the keys were pressed.
    EXPECT_EQ(path.Keys()[1].time, CameraPath::KeySpacing);
    EXPECT_EQ(errors.str(), "");
}

}  // namespace
