#include "world/WorldSource.h"

#include "world/ToolWorldDefinition.h"
#include "world/WorldDefinition.h"
#include "world/WorldFolder.h"

WorldSource::WorldSource(const std::filesystem::path& path, ResourceManager* resources) {
    if (IsFolder(path)) {
        ReadFolder(path, resources);
    } else {
        ReadWorldFile(path, resources);
    }
}

WorldSource::~WorldSource() = default;

bool WorldSource::IsFolder(const std::filesystem::path& path) {
    return std::filesystem::is_directory(path);
}

WorldDefinition& WorldSource::World() {
    return worldFile ? worldFile->World() : *worldFolder;
}

// The folder is read once without the resource manager, which checks its production files
// with messages naming them, and once more into the world the explorer flies.
void WorldSource::ReadFolder(const std::filesystem::path& folder, ResourceManager* resources) {
    const WorldFolder read(folder);
    files.grammar.push_back(read.Folder() / "symbols.txt");
    for (const WorldFolder::ProductionFile& production : read.Productions()) {
        if (!production.path.empty()) {
            files.grammar.emplace_back(production.path);
        }
    }
    for (const auto& definition : read.Definitions().Symbols()) {
        names.push_back(definition->name);
        AddModel(read.ModelPath(*definition));
    }
    if (resources == nullptr) {
        return;
    }
    worldFolder = std::make_unique<WorldDefinition>(resources);
    worldFolder->LoadFromDirectory(read.Folder().string());
    if (worldFolder->Symbols().size() != names.size()) {
        throw WorldDefinition::LoadException("'" + files.grammar.front().string() +
                                             "' changed while it was read");
    }
}

void WorldSource::ReadWorldFile(const std::filesystem::path& file, ResourceManager* resources) {
    worldFile = std::make_unique<ToolWorldDefinition>(resources, file);
    files.grammar.push_back(file);
    for (const auto& symbol : worldFile->Symbols()) {
        names.push_back(symbol->Name());
        const ToolSymbol::ModelInfo* model = symbol->GetModelInfo();
        if (model == nullptr) {
            continue;
        }
        AddModel(model->path);
        if (resources != nullptr && model->model.Get() == nullptr) {
            throw WorldDefinition::LoadException("'" + model->path.string() + "', the model of '" +
                                                 symbol->Name() + "', could not be loaded");
        }
    }
}

void WorldSource::AddModel(const std::filesystem::path& model) {
    if (!model.empty() && modelsAdded.insert(model).second) {
        files.models.push_back(model);
    }
}
