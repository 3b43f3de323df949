#include "explorer/ExplorerRun.h"

#include "exploration/Vantorel.h"
#include "explorer/BatchMode.h"
#include "explorer/LiveWorld.h"
#include "foundation/RegularFile.h"
#include "foundation/StandardAllocator.h"
#include "world/WorldFileLimits.h"

#include <filesystem>
#include <iostream>
#include <set>

namespace {

constexpr std::int64_t fetcherBufferBudget = 10000000;
constexpr std::size_t resourceBudget = 100000000;

// Opens a world file once to check it, then says what is loaded; the flight is read after.
std::optional<ReplayPlan> AnnounceAndPlanReplay(const ExplorerOptions& options) {
    if (!std::filesystem::is_directory(options.worldPath)) {
        const RegularFile probe(options.worldPath, WorldFileLimits::WorldFile, "world file");
    }
    std::cout << "Loading '" << options.worldPath << "'" << std::endl;
    return PlanReplay(options);
}

}  // namespace

ExplorerRun::ExplorerRun(const ExplorerOptions& options)
    : options(options),
      replay(AnnounceAndPlanReplay(options)),
      lastFrame(replay ? std::optional<std::uint64_t>(replay->lastFrame) : options.frames),
      seed(replay ? replay->seed : options.seed.value_or(RandomSequence::DefaultSeed)),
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
        EndAfterFrames(tap, BatchEnd{*lastFrame, replay ? replay->pace : ""}, options, end);
    }
    FrameSteps* steps = recording ? &recording->Steps() : replay ? &replay->steps : nullptr;
    // A frame loop that fails ends the run, in a window as in a batch: nothing more would be
    // drawn, recorded or written.
    Vantorel explorer(&World(), graphics, keyboard, mouse, Vantorel::Clock::Steady(), std::cout,
                      std::cerr, steps, seed, [this] {
                          end.MarkFailed();
                          end.Quit();
                      });
    explorer.SetOcclusionCulling(!options.noOcclusion);
    std::optional<LiveWorld> live;
    if (options.Watches()) {
        live.emplace(
            options.worldPath, World(), resources,
            [&explorer](WorldSwap swap) { explorer.ReplaceWorld(std::move(swap)); },
            [](const std::string& line) { std::cerr << line << std::endl; }, WhatWasLoaded());
    }
    end.Wait();
}
