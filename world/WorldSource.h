#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ResourceManager;
class ToolWorldDefinition;
class WorldDefinition;

// A world as its files give it, a world file or a world folder, with what following those
// files needs: the names of its symbols and every file it was read from.
class WorldSource {
public:
    struct Files {
        // The world file; or the folder's "symbols.txt" and its production files.
        std::vector<std::filesystem::path> grammar;
        // The symbols' model files, each once.
        std::vector<std::filesystem::path> models;
    };

    // Reads the world at `path` and, given a resource manager, loads it and waits for every
    // model. Without one only names and files are read, and World() must not be asked for.
    // Throws the readers' exceptions for a world that cannot be read, and
    // WorldDefinition::LoadException for a model that does not load; each names the file.
    WorldSource(const std::filesystem::path& path, ResourceManager* resources);
    ~WorldSource();
    WorldSource(const WorldSource&) = delete;
    WorldSource& operator=(const WorldSource&) = delete;

    static bool IsFolder(const std::filesystem::path& path);

    WorldDefinition& World();
    // In the order of World().Symbols().
    const std::vector<std::string>& SymbolNames() const { return names; }
    const Files& FilesRead() const { return files; }

private:
    void ReadFolder(const std::filesystem::path& folder, ResourceManager* resources);
    void ReadWorldFile(const std::filesystem::path& file, ResourceManager* resources);
    void AddModel(const std::filesystem::path& model);

    std::unique_ptr<ToolWorldDefinition> worldFile;
    std::unique_ptr<WorldDefinition> worldFolder;
    std::vector<std::string> names;
    Files files;
    // The models of `files`, found without going through the list for every symbol.
    std::set<std::filesystem::path> modelsAdded;
};
