#pragma once

#include "explorer/ExplorerOptions.h"
#include "explorer/FrameTap.h"
#include "explorer/LiveWorld.h"
#include "explorer/PathMode.h"
#include "explorer/ProgramEnd.h"
#include "explorer/RecordMode.h"
#include "explorer/ReplayMode.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldDefinition.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GraphicsContext;
class KeyboardInput;
class MouseInput;

// One run of the explorer, whichever mode draws it: the world loaded with its resources, the
// flight recorded or replayed, and the end of the run. Built before any window opens, so that
// a world or flight that cannot be read ends the program without one.
class ExplorerRun {
public:
    // Checks the world and the flight, says "Loading '...'", loads the world and starts the
    // recording. Throws what the checks and the loading throw.
    explicit ExplorerRun(const ExplorerOptions& options);
    ExplorerRun(const ExplorerRun&) = delete;
    ExplorerRun& operator=(const ExplorerRun&) = delete;

    const ExplorerOptions& Options() const { return options; }
    ProgramEnd& End() { return end; }

    // Flies through the world, drawing through `graphics`, until the end is asked for; a
    // batch run asks for it itself after its last frame, reached through `tap`.
    void Fly(GraphicsContext* graphics, KeyboardInput* keyboard, MouseInput* mouse, FrameTap& tap);

private:
    WorldDefinition& World();
    std::vector<std::string> SymbolNames() const;
    std::optional<LiveWorld::Loaded> WhatWasLoaded() const;

    const ExplorerOptions& options;
    ProgramEnd end;
    // Before the replay: a rendered path is replayed.
    std::unique_ptr<PathMode> path;
    std::optional<ReplayPlan> replay;
    std::optional<std::uint64_t> lastFrame;
    unsigned seed;
    FileFetcher fetcher;
    ResourceManager resources;
    // A world file, or a folder holding "symbols.txt", read without names by the engine.
    std::unique_ptr<ToolWorldDefinition> worldFile;
    std::unique_ptr<WorldDefinition> worldFolder;
    // Opened once the world has loaded, so that a world that fails leaves no flight behind.
    std::optional<FlightRecording> recording;
};
