#pragma once

#include "foundation/Connection.h"
#include "foundation/Exceptions.h"
#include "foundation/PotentialObject.h"
#include "world/FadeType.h"
#include "world/ToolProduction.h"
#include "world/ToolSymbol.h"
#include "world/Transform.h"
#include "world/WorldDefinition.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ResourceManager;

// An editable world: the grammar core plus names, model files, transforms and change notices,
// kept in step with each other. Every change goes through the operations below, and each one
// announces itself with exactly one notice, fired synchronously once the change is made (a
// removal notice while the removed object is still intact).
class ToolWorldDefinition {
public:
    using SymbolNotice = EventDetails::Connection<void(const ToolSymbol*)>;
    using ProductionNotice = EventDetails::Connection<void(const ToolProduction*)>;
    using ChildNotice = EventDetails::Connection<void(const ToolProduction*, int)>;

    // A world file that could not be written; the world and its path stay as they were.
    class SaveException : public MessageException {
    public:
        using MessageException::MessageException;
    };

    explicit ToolWorldDefinition(ResourceManager* resources);
    // Reads a world file; throws WorldDefinition::LoadException for a file that cannot be
    // opened or is damaged. A world without a resource manager keeps model paths but loads no
    // models.
    ToolWorldDefinition(ResourceManager* resources, const std::filesystem::path& file);
    // The same from the bytes of `file`, read already by the caller.
    ToolWorldDefinition(ResourceManager* resources, const std::filesystem::path& file,
                        std::string bytes);
    ToolWorldDefinition(const ToolWorldDefinition&) = delete;
    ToolWorldDefinition& operator=(const ToolWorldDefinition&) = delete;

    WorldDefinition& World() { return world; }
    const WorldDefinition& World() const { return world; }

    ToolSymbol* AddSymbol(const std::string& name,
                          std::unique_ptr<Symbol> symbol = std::make_unique<Symbol>());
    // Like AddSymbol, at `index` of Symbols() (at most their count) and with the model given,
    // if any: putting a removed symbol back where it was.
    ToolSymbol* InsertSymbol(std::size_t index, const std::string& name,
                             std::unique_ptr<Symbol> symbol,
                             const std::optional<std::filesystem::path>& model);
    // Callers remove the productions that use the symbol first.
    void RemoveSymbol(ToolSymbol* symbol);
    ToolProduction* CreateProduction(ToolSymbol* lhs, FadeType fade);
    // Like CreateProduction, at `index` of Productions() (at most their count).
    ToolProduction* InsertProduction(std::size_t index, ToolSymbol* lhs, FadeType fade);
    void RemoveProduction(ToolProduction* production);
    // Appends a child at the default transform and returns its index.
    int AddChild(ToolProduction* production, ToolSymbol* child);
    // Places a child at `index` (at most the child count) with the transform given; the
    // childAdded notice carries `index`.
    void InsertChild(ToolProduction* production, int index, ToolSymbol* child,
                     const Transform& transform);
    void RemoveChild(ToolProduction* production, int index);
    void SetChildTransform(ToolProduction* production, int index, const Transform& transform);
    void SetFade(ToolProduction* production, FadeType fade);
    void SetModel(ToolSymbol* symbol, const std::filesystem::path& model);
    void ClearModel(ToolSymbol* symbol);
    void SetThreshold(ToolSymbol* symbol, float threshold);

    // Writes the world file safely (the previous file stays whole if anything fails), then
    // stores `file` as the world's path; throws SaveException, with the path unchanged, if the
    // file cannot be written.
    void Save(const std::filesystem::path& file);
    // Where the world belongs, without writing anything: for a world read from a copy kept
    // elsewhere, which saves to its original file. None for an untitled world.
    void SetFilePath(const std::optional<std::filesystem::path>& file);
    // The bytes Save would write to `file` (model paths are stored relative to it).
    std::vector<char> FileBytes(const std::filesystem::path& file) const;

    ToolSymbol* FindSymbol(const std::string& name) const;
    // Empty for a symbol that is not in this world.
    std::string SymbolName(const ToolSymbol* symbol) const;
    ToolSymbol* ToolSymbolOf(const Symbol* symbol) const;
    ToolProduction* ToolProductionOf(const Production* production) const;
    // Ascending byte-wise name order.
    std::vector<ToolSymbol*> SymbolsByName() const;
    // "A -> B C B": the left-hand name, " ->", then a blank and a name per child.
    std::string DescribeProduction(const Production* production) const;
    std::optional<std::filesystem::path> FilePath() const;

    // In insertion order, which is the world file's order.
    const std::vector<std::unique_ptr<ToolSymbol>>& Symbols() const { return symbols; }
    const std::vector<std::unique_ptr<ToolProduction>>& Productions() const { return productions; }

    // Listener lists for the notices; connect by constructing a notice connection on one.
    // Connections must be gone before the world is destroyed.
    SymbolNotice::List& SymbolAdded() { return symbolAdded; }
    SymbolNotice::List& SymbolRemoved() { return symbolRemoved; }
    ProductionNotice::List& ProductionAdded() { return productionAdded; }
    ProductionNotice::List& ProductionRemoved() { return productionRemoved; }
    ChildNotice::List& ChildAdded() { return childAdded; }
    ChildNotice::List& ChildRemoved() { return childRemoved; }
    ProductionNotice::List& ProductionChanged() { return productionChanged; }
    SymbolNotice::List& SymbolChanged() { return symbolChanged; }

    // The path a symbol record stores for `model`: relative to the directory of `worldFile`,
    // "/" between elements, ".." for each step up. Backslashes count as separators.
    static std::string MakeRelativePath(const std::filesystem::path& worldFile,
                                        const std::filesystem::path& model);

private:
    void InsertSymbol(std::size_t index, std::unique_ptr<ToolSymbol> symbol);
    void ReadWorld(const std::filesystem::path& file, std::string bytes);

    // Declared so that destruction runs in the order the design needs: listener lists, file
    // path, productions, symbols, look-up maps, and the engine world last.
    ResourceManager* resources;
    WorldDefinition world;
    std::map<std::string, ToolSymbol*> symbolsByName;
    std::map<const ToolSymbol*, std::string> namesBySymbol;
    std::map<const Production*, ToolProduction*> toolProductionOf;
    std::map<const Symbol*, ToolSymbol*> toolSymbolOf;
    std::vector<std::unique_ptr<ToolSymbol>> symbols;
    std::vector<std::unique_ptr<ToolProduction>> productions;
    PotentialObject<std::filesystem::path> filePath;
    SymbolNotice::List symbolAdded;
    SymbolNotice::List symbolRemoved;
    ProductionNotice::List productionAdded;
    ProductionNotice::List productionRemoved;
    ChildNotice::List childAdded;
    ChildNotice::List childRemoved;
    ProductionNotice::List productionChanged;
    SymbolNotice::List symbolChanged;
};
