#include "explorer/ExplorerRun.h"

#include "exploration/Vantorel.h"
#include "explorer/BatchMode.h"
#include "explorer/FrameJob.h"
#include "explorer/LiveWorld.h"
#include "foundation/StandardAllocator.h"
#include "world/Production.h"
#include "world/UndrawableChildren.h"
#include "world/WorldDefinition.h"

#include <iostream>
#include <map>

namespace {

constexpr std::int64_t fetcherBufferBudget = 10000000;
constexpr std::size_t resourceBudget = 100000000;

std::unique_ptr<PathMode> ReadPath(const ExplorerOptions& options, WorldSource& source) {
    if (options.pathPath.empty()) {
        return nullptr;
    }
    return std::make_unique<PathMode>(options, options.seed.value_or(RandomSequence::DefaultSeed),
                                      source.Digest());
}

std::optional<ReplayPlan> PlanRun(const ExplorerOptions& options, const PathMode* path,
                                  WorldSource& source) {
    if (path != nullptr && path->Renders()) {
        return path->RenderPlan();
    }
    if (options.replayPath.empty()) {
        return std::nullopt;
    }
    return PlanReplay(options, source.Digest());
}

// One line for each child that can never be drawn, so that a slip in the grammar shows at once
// instead of as a part of the world that never appears.
void WarnOfUndrawableChildren(WorldSource& source, std::ostream& errors) {
    const std::vector<Symbol*>& symbols = source.World().Symbols();
    std::map<const Symbol*, std::string> nameOf;
    for (std::size_t i = 0; i < symbols.size() && i < source.SymbolNames().size(); ++i) {
        nameOf.emplace(symbols[i], source.SymbolNames()[i]);
    }
    for (const UndrawableChild& found : FindUndrawableChildren(source.World())) {
        std::string production = nameOf[found.production->Lhs()] + " ->";
        for (const ProductionChild& child : found.production->Children()) {
            production += " " + nameOf[child.symbol];
        }
        const std::string& child = nameOf[found.production->Children()[found.child].symbol];
        errors << "Warning: child " << found.child + 1 << " of '" << production
               << "' can never be drawn: '" << child
               << "' has no model, and no production of it reaches one" << std::endl;
    }
}

// Drops, however the flight ends, what still waits for the models: it would reach for the
// frames, and the tap they come through, after the flight.
class AbandonedAfterFlight {
public:
    explicit AbandonedAfterFlight(std::optional<ModelArrival>& arrival) : arrival(arrival) {}
    ~AbandonedAfterFlight() {
        if (arrival) {
            arrival->Abandon();
        }
    }
    AbandonedAfterFlight(const AbandonedAfterFlight&) = delete;
    AbandonedAfterFlight& operator=(const AbandonedAfterFlight&) = delete;

private:
    std::optional<ModelArrival>& arrival;
};

}  // namespace

ExplorerRun::ExplorerRun(const ExplorerOptions& options)
    : options(options),
      began(std::chrono::steady_clock::now()),
      fetcher(fetcherBufferBudget),
      resources(&StandardAllocator::Instance(), resourceBudget, fetcher),
      // A world that cannot be opened is refused before it is said to load.
      source(options.worldPath, &resources, WorldSource::Models::Requested,
             [&options] { std::cout << "Loading '" << options.worldPath << "'" << std::endl; }),
      path(ReadPath(options, source)),
      replay(PlanRun(options, path.get(), source)),
      lastFrame(replay ? std::optional<std::uint64_t>(replay->lastFrame) : options.frames),
      seed(replay ? replay->seed
           : path ? path->Seed()
                  : options.seed.value_or(RandomSequence::DefaultSeed)) {
    WarnOfUndrawableChildren(source, std::cerr);
    if (!options.recordPath.empty()) {
        recording.emplace(options.recordPath, seed, options.worldPath, source.Digest());
    }
    if (path) {
        path->Start(source.World(), source.SymbolNames());
    }
    if (!options.IsBatch()) {
        arrival.emplace();
    }
}

bool ExplorerRun::WhenModelsIn(std::function<void(bool waited)> then) {
    if (arrival) {
        return arrival->WhenIn(std::move(then));
    }
    then(false);
    return false;
}

// What following the world needs is taken from the world read, which is not read again.
LiveWorld::Loaded ExplorerRun::WhatWasLoaded() const {
    return LiveWorld::Loaded{source.SymbolNames(), source.FilesRead()};
}

void ExplorerRun::Fly(GraphicsContext* graphics, KeyboardInput* keyboard, MouseInput* mouse,
                      FrameTap& tap) {
    const AbandonedAfterFlight abandoned(arrival);
    if (lastFrame == 0u) {
        end.Quit();
    } else if (lastFrame) {
        EndAfterFrames(tap, BatchEnd{*lastFrame}, options, end);
    }
    // Outlives the explorer, which draws through it.
    std::unique_ptr<FrameJob> job;
    if (replay && (!options.framesFolder.empty() || !options.videoPath.empty()) &&
        replay->lastFrame > 0) {
        const FramePlan plan{replay->firstFrame, replay->lastFrame, replay->framesPerSecond,
                             replay->pace};
        job = FrameJob::Start(options, plan, *graphics, tap, end);
    }
    // A render shows its progress on standard output instead of the frame rate.
    std::ostream quiet(nullptr);
    FrameSteps* steps = recording ? &recording->Steps() : replay ? &replay->steps : nullptr;
    std::optional<Vantorel::PathFlying> flying;
    if (path) {
        flying = path->Flying();
    }
    // Only now: the models have loaded while the window or the off-screen surface was made.
    if (!arrival) {
        source.AwaitModels();
    }
    // A frame loop that fails ends the run, in a window as in a batch: nothing more would be
    // drawn, recorded or written. How frames are drawn goes with the start: the frame thread is
    // drawing before the constructor returns, and a replay's first picture must be drawn as
    // asked.
    Vantorel explorer(
        &source.World(), job ? &job->Context() : graphics, keyboard, mouse,
        Vantorel::Clock::Steady(), job ? quiet : std::cout, std::cerr, steps, seed,
        std::move(flying),
        [this] {
            end.MarkFailed();
            end.Quit();
        },
        Vantorel::Drawing{options.ChosenLook(), !options.noSimplify});
    if (arrival) {
        arrival->Begin(source, began, std::cout, [this](const std::string& message) {
            std::cerr << "FATAL ERROR: " << message << std::endl;
            end.Quit();
        });
    }
    // Culling leaves the pictures as they are, so a first frame culled anyway changes nothing.
    explorer.SetOcclusionCulling(!options.noOcclusion);
    if (job && !options.noOcclusion) {
        job->CullFor(explorer);
    }
    std::optional<LiveWorld> live;
    if (options.Watches()) {
        live.emplace(
            options.worldPath, source.World(), resources,
            [&explorer](WorldSwap swap) { explorer.ReplaceWorld(std::move(swap)); },
            [](const std::string& line) { std::cerr << line << std::endl; }, WhatWasLoaded());
    }
    end.Wait();
}
