/*
 * Builds a playable world either from a single world file or from a folder of text and OBJ files,
 * and records its symbol names, the files behind it and a digest. The constructor picks one of two
 * readers, and each fills the same name and file lists, so callers need not know which form they
 * have. Without a resource manager a folder yields only those lists. Folder models sit in entries
 * that the symbols' draw actions point into, and waiting for models is a separate step that the
 * constructor or a caller may run.
 */
#include "world/WorldSource.h"

#include "foundation/RegularFile.h"
#include "models/ModelFromObjFactory.h"
#include "rendering/DrawModel.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldDefinition.h"
#include "world/WorldDigest.h"
#include "world/WorldFileLimits.h"
#include "world/WorldFolder.h"
#include "world/detail/SymbolsDirectory.h"

#include <map>

namespace {

// Turns a failure to open into the LoadException that world loading reports, so callers need not
// handle RegularFile's own type.
std::string ReadWorldBytes(const std::filesystem::path& file) {
    try {
        return RegularFile::Read(file, WorldFileLimits::WorldFile, "world file");
    } catch (const RegularFile::OpenException& error) {
        throw WorldDefinition::LoadException(error.Message());
    }
}

}  // namespace

WorldSource::WorldSource(const std::filesystem::path& path, ResourceManager* resources,
                         Models models, const std::function<void()>& opened)
    : path(path), models(models) {
    // A path that does not exist is no directory either, so it goes to the world file branch and
    // fails in the read there.
    if (IsFolder(path)) {
        ReadFolder(path, resources, opened);
    } else {
        ReadWorldFile(path, resources, opened);
    }
    if (resources != nullptr && models == Models::Awaited) {
        AwaitModels();
    }
}

// Defined here because the unique_ptr members need the complete world types to delete them, and
// the header only declares those.
WorldSource::~WorldSource() = default;

bool WorldSource::IsFolder(const std::filesystem::path& path) {
    return std::filesystem::is_directory(path);
}

WorldDefinition& WorldSource::World() {
    // A folder read without a resource manager leaves both pointers null, so this must not be
    // called then.
    return worldFile ? worldFile->World() : *worldFolder;
}

std::uint64_t WorldSource::Digest() {
    if (!digest) {
        // Only a folder gets here, once: a world file's digest was set from its bytes while
        // reading.
        digest = WorldDigest(path, folderFilesRead);
    }
    return *digest;
}

void WorldSource::AwaitModels() {
    for (const FolderModel& folderModel : folderModels) {
        if (folderModel.model.Get() == nullptr) {
            throw WorldDefinition::LoadException("Model '" + folderModel.path + "' of symbol '" +
                                                 folderModel.symbolName + "' could not be loaded");
        }
    }
    if (!worldFile) {
        return;
    }
    for (const auto& symbol : worldFile->Symbols()) {
        const ToolSymbol::ModelInfo* model = symbol->GetModelInfo();
        // Get() comes before the test of `models` because it does the waiting; testing the mode
        // first would return at once for requested models. An empty handle is not a failure.
        if (model != nullptr && model->model.Get() == nullptr && !model->model.IsEmpty() &&
            models == Models::Awaited) {
            throw WorldDefinition::LoadException("'" + model->path.string() + "', the model of '" +
                                                 symbol->Name() + "', could not be loaded");
        }
    }
}

// The folder's files are read once, without the resource manager, which checks its production
// files with messages naming them; the world is built from what was read, and only the models
// go through the resource manager.
void WorldSource::ReadFolder(const std::filesystem::path& folder, ResourceManager* resources,
                             const std::function<void()>& opened) {
    if (opened) {
        opened();
    }
    const WorldFolder read(folder);
    folderFilesRead = read.FilesRead();
    files.grammar.push_back(read.Folder() / "symbols.txt");
    for (const WorldFolder::ProductionFile& production : read.Productions()) {
        // A production with an empty path has no file of its own to list.
        if (!production.path.empty()) {
            files.grammar.emplace_back(production.path);
        }
    }
    // Names and model paths are gathered before the resource manager is checked, so a caller
    // without one still gets them.
    for (const auto& definition : read.Definitions().Symbols()) {
        names.push_back(definition->name);
        AddModel(read.ModelPath(*definition));
    }
    if (resources == nullptr) {
        return;
    }
    worldFolder = std::make_unique<WorldDefinition>(resources);
    // Productions refer to symbols by definition pointer, valid while `read` lives. Every symbol
    // is added before the first production, so a production may place a symbol defined after its
    // own.
    std::map<const SymbolDefinition*, Symbol*> symbolOf;
    for (const auto& definition : read.Definitions().Symbols()) {
        auto symbol = std::make_unique<Symbol>();
        symbol->SetThreshold(definition->threshold);
        if (!definition->model.empty()) {
            const std::string modelPath =
                SymbolsDirectory::FilePath(read.Folder().string(), definition->model);
            // Each symbol with a model gets its own entry, even when two share a file, so that a
            // failure can name the symbol. The pointer stays good because appending to a deque
            // does not move its elements.
            const ResourceHandle<Model>* model =
                &folderModels
                     .emplace_back(FolderModel{modelPath, definition->name,
                                               ResourceHandle<Model>(resources, modelPath)})
                     .model;
            // The name is captured by value, as the definition goes away with `read` when this
            // function returns.
            symbol->SetDrawAction(
                [model, name = definition->name](GraphicsFrame* frame, const Matrix4* modelView,
                                                 float alpha, int scaleLevel, bool) {
                    // A model still loading draws nothing, as a world file's symbol does.
                    DrawModel(model->GetIfReady(), *frame, *modelView, alpha, scaleLevel, false,
                              &name);
                },
                [model]() -> std::optional<AxisBox> {
                    // No box means the bounds are not known yet; a model that has failed gives an
                    // empty AxisBox instead. Asking IsReady first keeps Get() from waiting here.
                    if (!model->IsReady()) {
                        return std::nullopt;
                    }
                    const Model* loaded = model->Get();
                    return loaded != nullptr ? loaded->Bounds() : AxisBox{};
                });
        }
        symbolOf[definition.get()] = worldFolder->AddSymbol(std::move(symbol));
    }
    for (const WorldFolder::ProductionFile& file : read.Productions()) {
        auto production =
            std::make_unique<Production>(symbolOf[file.definition->lhs], file.definition->fade);
        for (const WorldFolder::Child& child : file.children) {
            production->AddChild(child.placement, symbolOf[child.symbol]);
        }
        worldFolder->AddProduction(std::move(production));
    }
}

void WorldSource::ReadWorldFile(const std::filesystem::path& file, ResourceManager* resources,
                                const std::function<void()>& opened) {
    std::string bytes = ReadWorldBytes(file);
    // The digest must be taken before the bytes are moved into the world below, which leaves the
    // string unspecified.
    digest = WorldFileDigest(bytes);
    if (opened) {
        opened();
    }
    worldFile = std::make_unique<ToolWorldDefinition>(resources, file, std::move(bytes));
    files.grammar.push_back(file);
    for (const auto& symbol : worldFile->Symbols()) {
        names.push_back(symbol->Name());
        if (const ToolSymbol::ModelInfo* model = symbol->GetModelInfo()) {
            AddModel(model->path);
        }
    }
}

void WorldSource::AddModel(const std::filesystem::path& model) {
    // Keeps the order in which models are first met. Paths are compared as spelled, so "a/m.obj"
    // and "a/../a/m.obj" count as two.
    if (!model.empty() && modelsAdded.insert(model).second) {
        files.models.push_back(model);
    }
}
