#pragma once

#include "explorer/ExplorerOptions.h"
#include "explorer/FrameTap.h"
#include "explorer/LiveWorld.h"
#include "explorer/ModelArrival.h"
#include "explorer/PathMode.h"
#include "explorer/ProgramEnd.h"
#include "explorer/RecordMode.h"
#include "explorer/ReplayMode.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "world/WorldSource.h"

#include <chrono>
#include <cstdint>
#include <functional>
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
//
// The world is read once, and its digest comes from the same bytes. A run that writes frames
// to files waits for every model before its first frame, so that its pictures do not depend
// on how fast the models load; any other run flies at once, each symbol showing up as its
// model comes in, and says when the last one is in.
class ExplorerRun {
public:
    // Reads the world, says "Loading '...'", checks the flight against the world and starts
    // the recording. Throws what the checks and the loading throw.
    explicit ExplorerRun(const ExplorerOptions& options);
    ExplorerRun(const ExplorerRun&) = delete;
    ExplorerRun& operator=(const ExplorerRun&) = delete;

    const ExplorerOptions& Options() const { return options; }
    ProgramEnd& End() { return end; }

    // Flies through the world, drawing through `graphics`, until the end is asked for; a
    // batch run asks for it itself after its last frame, reached through `tap`.
    void Fly(GraphicsContext* graphics, KeyboardInput* keyboard, MouseInput* mouse, FrameTap& tap);

    // Runs `then` once every model of the world is in (or has failed): at once in a run that
    // waited for them, else perhaps later on another thread, telling it whether it waited;
    // returns whether it waits. It must not throw. Once the flight is over nothing runs: what
    // it would act on (the frames) is gone.
    bool WhenModelsIn(std::function<void(bool waited)> then);

private:
    LiveWorld::Loaded WhatWasLoaded() const;

    const ExplorerOptions& options;
    ProgramEnd end;
    const std::chrono::steady_clock::time_point began;
    FileFetcher fetcher;
    ResourceManager resources;
    WorldSource source;
    // Before the replay: a rendered path is replayed.
    std::unique_ptr<PathMode> path;
    std::optional<ReplayPlan> replay;
    std::optional<std::uint64_t> lastFrame;
    unsigned seed;
    // Opened once the world has loaded, so that a world that fails leaves no flight behind.
    std::optional<FlightRecording> recording;
    // In a run that flies while its models load; after the source, whose models it waits for.
    std::optional<ModelArrival> arrival;
};
