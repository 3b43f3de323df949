#include "explorer/ExplorerRun.h"

#include "exploration/Vantorel.h"
#include "explorer/BatchMode.h"
#include "explorer/FrameJob.h"
#include "explorer/LiveWorld.h"
#include "foundation/RegularFile.h"
#include "foundation/StandardAllocator.h"
#include "world/WorldFileLimits.h"
#include "world/WorldSource.h"

#include <filesystem>
#include <iostream>
#include <set>

namespace {

constexpr std::int64_t fetcherBufferBudget = 10000000;
constexpr std::size_t resourceBudget = 100000000;

// Opens a world file once to check it, then says what is loaded; the path is read after.
std::unique_ptr<PathMode> AnnounceAndReadPath(const ExplorerOptions& options) {
    if (!std::filesystem::is_directory(options.worldPath)) {
        const RegularFile probe(options.worldPath, WorldFileLimits::WorldFile, "world file");
    }
    std::cout << "Loading '" << options.worldPath << "'" << std::endl;
    if (options.pathPath.empty()) {
        return nullptr;
    }
    return std::make_unique<PathMode>(options, options.seed.value_or(RandomSequence::DefaultSeed));
}

std::optional<ReplayPlan> PlanRun(const ExplorerOptions& options, const PathMode* path) {
    if (path != nullptr && path->Renders()) {
        return path->RenderPlan();
    }
    return PlanReplay(options);
}

}  // namespace

ExplorerRun::ExplorerRun(const ExplorerOptions& options)
    : options(options),
      path(AnnounceAndReadPath(options)),
      replay(PlanRun(options, path.get())),
      lastFrame(replay ? std::optional<std::uint64_t>(replay->lastFrame) : options.frames),
      seed(replay ? replay->seed
           : path ? path->Seed()
                  : options.seed.value_or(RandomSequence::DefaultSeed)),
      fetcher(fetcherBufferBudget),
      resources(&StandardAllocator::Instance(), resourceBudget, fetcher) {
    if (std::filesystem::is_directory(options.worldPath)) {
        worldFolder = std::make_unique<WorldDefinition>(&resources);
        worldFolder->LoadFromDirectory(options.worldPath);
    } else {
        worldFile = std::make_unique<ToolWorldDefinition>(&resources, options.worldPath);
    }
    if (!options.recordPath.empty()) {
        recording.emplace(options.recordPath, seed, options.worldPath);
    }
    if (path) {
        path->Start(World(), SymbolNames());
    }
}

std::vector<std::string> ExplorerRun::SymbolNames() const {
    if (!worldFile) {
        return WorldSource(options.worldPath, nullptr).SymbolNames();
    }
    std::vector<std::string> names;
    for (const Symbol* symbol : worldFile->World().Symbols()) {
        names.push_back(worldFile->SymbolName(worldFile->ToolSymbolOf(symbol)));
    }
    return names;
}

// A world file is read once per start: what following it needs is taken from the world read.
// A folder's names are not kept by the engine's world, and the follower reads its text again.
std::optional<LiveWorld::Loaded> ExplorerRun::WhatWasLoaded() const {
    if (!worldFile) {
        return std::nullopt;
    }
    LiveWorld::Loaded loaded;
    loaded.files.grammar.push_back(options.worldPath);
    std::set<std::filesystem::path> models;
    for (const auto& symbol : worldFile->Symbols()) {
        loaded.names.push_back(symbol->Name());
        const ToolSymbol::ModelInfo* model = symbol->GetModelInfo();
        if (model != nullptr && !model->path.empty() && models.insert(model->path).second) {
            loaded.files.models.push_back(model->path);
        }
    }
    return loaded;
}

WorldDefinition& ExplorerRun::World() {
    return worldFolder ? *worldFolder : worldFile->World();
}

void ExplorerRun::Fly(GraphicsContext* graphics, KeyboardInput* keyboard, MouseInput* mouse,
                      FrameTap& tap) {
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
    // A frame loop that fails ends the run, in a window as in a batch: nothing more would be
    // drawn, recorded or written. The look goes with the start: the frame thread is drawing
    // before the constructor returns, and a replay's first picture must have the look asked.
    Vantorel explorer(
        &World(), job ? &job->Context() : graphics, keyboard, mouse, Vantorel::Clock::Steady(),
        job ? quiet : std::cout, std::cerr, steps, seed, std::move(flying),
        [this] {
            end.MarkFailed();
            end.Quit();
        },
        options.ChosenLook());
    // Culling leaves the pictures as they are, so a first frame culled anyway changes nothing.
    explorer.SetOcclusionCulling(!options.noOcclusion);
    if (job && !options.noOcclusion) {
        job->CullFor(explorer);
    }
    std::optional<LiveWorld> live;
    if (options.Watches()) {
        live.emplace(
            options.worldPath, World(), resources,
            [&explorer](WorldSwap swap) { explorer.ReplaceWorld(std::move(swap)); },
            [](const std::string& line) { std::cerr << line << std::endl; }, WhatWasLoaded());
    }
    end.Wait();
}
