#pragma once

#include "foundation/PotentialObject.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"

#include <wx/app.h>

#include <filesystem>
#include <optional>

class MainSystemFrame;

// The editor's application: the engine services it shares with the explorer, made before the
// main frame and destroyed after it.
class MyApp : public wxApp {
public:
    static constexpr std::int64_t fetcherBudget = 20000000;
    static constexpr std::size_t resourceBudget = 100000000;

    // `world`, when given, is opened once the main frame is up.
    explicit MyApp(std::optional<std::filesystem::path> world = std::nullopt);

    bool OnInit() override;
    int OnExit() override;

    MainSystemFrame* Frame() const { return frame; }

private:
    std::optional<std::filesystem::path> world;
    PotentialObject<FileFetcher> fetcher;
    PotentialObject<ResourceManager> resources;
    MainSystemFrame* frame = nullptr;
};
