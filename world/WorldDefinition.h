#pragma once

#include "foundation/Exceptions.h"
#include "world/Production.h"
#include "world/Symbol.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class ResourceManager;

// The grammar the explorer walks: symbols and productions, each held once in a set (membership)
// and once in a list (insertion order). The world owns them from the moment they are added.
class WorldDefinition {
public:
    // A world file or symbols directory that cannot be turned into a world.
    class LoadException : public MessageException {
    public:
        using MessageException::MessageException;
    };

    explicit WorldDefinition(ResourceManager* resources) : resources(resources) {}
    ~WorldDefinition();
    WorldDefinition(const WorldDefinition&) = delete;
    WorldDefinition& operator=(const WorldDefinition&) = delete;

    Symbol* AddSymbol(std::unique_ptr<Symbol> symbol);
    // Places the symbol at `index` of the list (at most the symbol count).
    Symbol* InsertSymbol(std::size_t index, std::unique_ptr<Symbol> symbol);
    // Callers remove the productions that use the symbol first.
    void RemoveSymbol(Symbol* symbol);
    Production* AddProduction(std::unique_ptr<Production> production);
    // Places the production at `index` of the list (at most the production count), and among
    // its left-hand symbol's own productions where the world's order puts it.
    Production* InsertProduction(std::size_t index, std::unique_ptr<Production> production);
    void RemoveProduction(Production* production);

    const std::set<Symbol*>& SymbolSet() const { return symbolSet; }
    const std::vector<Symbol*>& Symbols() const { return symbols; }
    const std::set<Production*>& ProductionSet() const { return productionSet; }
    const std::vector<Production*>& Productions() const { return productions; }
    ResourceManager* Resources() const { return resources; }

private:
    std::set<Symbol*> symbolSet;
    std::vector<Symbol*> symbols;
    std::set<Production*> productionSet;
    std::vector<Production*> productions;
    ResourceManager* resources;
};
