#pragma once

#include "models/Model.h"
#include "resources/ResourceHandle.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ResourceManager;
class ToolWorldDefinition;
class WorldDefinition;

// A world as its files give it, a world file or a world folder, with what following those
// files needs: the names of its symbols and every file it was read from. Each file is read
// once: the world, its names and its digest all come from the same bytes.
class WorldSource {
public:
    struct Files {
        // The world file; or the folder's "symbols.txt" and its production files.
        std::vector<std::filesystem::path> grammar;
        // The symbols' model files, each once.
        std::vector<std::filesystem::path> models;
    };

    // Whether building the world waits for its models.
    enum class Models {
        // Every model is in when the constructor returns; one that failed is an error.
        Awaited,
        // The models load in the background, each symbol drawing nothing until its model is
        // in; AwaitModels waits for them.
        Requested,
    };

    // Reads the world at `path` and, given a resource manager, builds it and loads its models
    // as `models` says. Without one only names and files are read, and World() must not be
    // asked for. `opened`, if given, is called once the world's file has been read and before
    // anything is built from it (for a folder, before anything is read), so that a world that
    // cannot be opened is refused before a caller says it is loading. Throws the readers'
    // exceptions for a world that cannot be read, and WorldDefinition::LoadException for a
    // model awaited that does not load; each names the file.
    WorldSource(const std::filesystem::path& path, ResourceManager* resources,
                Models models = Models::Awaited, const std::function<void()>& opened = {});
    ~WorldSource();
    WorldSource(const WorldSource&) = delete;
    WorldSource& operator=(const WorldSource&) = delete;

    static bool IsFolder(const std::filesystem::path& path);

    WorldDefinition& World();
    // In the order of World().Symbols().
    const std::vector<std::string>& SymbolNames() const { return names; }
    const Files& FilesRead() const { return files; }
    // WorldDigest of the world, of the bytes the world was read from; a folder's takes in
    // every other file of it too, models and all, read when the digest is first asked for.
    std::uint64_t Digest();

    // Waits until every model of the world is in or has failed. A folder's model that failed
    // throws WorldDefinition::LoadException naming it, as reading the folder would; a world
    // file's draws nothing, unless its models were awaited.
    void AwaitModels();

private:
    // A folder's model, held for as long as the world whose symbol draws it.
    struct FolderModel {
        std::string path;
        std::string symbolName;
        ResourceHandle<Model> model;
    };

    void ReadFolder(const std::filesystem::path& folder, ResourceManager* resources,
                    const std::function<void()>& opened);
    void ReadWorldFile(const std::filesystem::path& file, ResourceManager* resources,
                       const std::function<void()>& opened);
    void AddModel(const std::filesystem::path& model);

    std::filesystem::path path;
    Models models;
    std::optional<std::uint64_t> digest;
    // A folder's own files as read, for its digest.
    std::map<std::filesystem::path, std::string> folderFilesRead;
    // Before the worlds, so that the symbols drawing them go first; a deque keeps each where
    // its drawing action finds it.
    std::deque<FolderModel> folderModels;
    std::unique_ptr<ToolWorldDefinition> worldFile;
    std::unique_ptr<WorldDefinition> worldFolder;
    std::vector<std::string> names;
    Files files;
    // The models of `files`, found without going through the list for every symbol.
    std::set<std::filesystem::path> modelsAdded;
};
