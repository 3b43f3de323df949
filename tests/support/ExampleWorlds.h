#pragma once

#include "tests/support/SourceFolders.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldFolder.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

class ResourceManager;

// The world files and the folder worlds among the examples, in name order: the directory's own
// order differs between file systems, and runs should meet the worlds in the same order.
inline std::vector<std::filesystem::path> ExampleWorlds() {
    std::vector<std::filesystem::path> worlds;
    for (const auto& entry : std::filesystem::directory_iterator(ExampleWorldsFolder())) {
        const bool isFolderWorld =
            entry.is_directory() && std::filesystem::exists(entry.path() / "symbols.txt");
        if (entry.path().extension() == ".tsy" || isFolderWorld) {
            worlds.push_back(entry.path());
        }
    }
    std::sort(worlds.begin(), worlds.end());
    return worlds;
}

// A world file, or a folder world read with the same transforms a packed copy would hold. Without
// a resource manager the world keeps its model paths but loads no models; with one, every model
// is in (or has failed) when this returns, as in a run that writes its frames: drawing does not
// wait for a model.
inline std::unique_ptr<ToolWorldDefinition> LoadWorld(const std::filesystem::path& path,
                                                      ResourceManager* resources = nullptr) {
    std::unique_ptr<ToolWorldDefinition> world;
    if (!std::filesystem::is_directory(path)) {
        world = std::make_unique<ToolWorldDefinition>(resources, path);
    } else {
        world = std::make_unique<ToolWorldDefinition>(resources);
        WorldFolder(path).BuildWorld(*world);
    }
    for (const auto& symbol : world->Symbols()) {
        if (const ToolSymbol::ModelInfo* model = symbol->GetModelInfo()) {
            model->model.Get();
        }
    }
    return world;
}
