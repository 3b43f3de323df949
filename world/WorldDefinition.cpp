/*
 * Keeps the grammar's symbols and productions, each in a set and an ordered list that are changed
 * together, and the links between them. Adding a production registers it with its left-hand symbol
 * and with the symbols of its children; removing it takes those links back before it is deleted.
 * Symbols therefore have to be added before the productions that use them.
 */
#include "world/WorldDefinition.h"

#include <algorithm>

namespace {

template <class T>
void EraseFirst(std::vector<T*>& list, T* item) {
    // An item that is not in the list leaves it unchanged; the others keep their order.
    auto position = std::find(list.begin(), list.end(), item);
    if (position != list.end()) {
        list.erase(position);
    }
}

}  // namespace

WorldDefinition::~WorldDefinition() {
    // Productions go first, so that none is left pointing at a deleted symbol.
    for (Production* production : productionSet) {
        delete production;
    }
    for (Symbol* symbol : symbolSet) {
        delete symbol;
    }
}

Symbol* WorldDefinition::AddSymbol(std::unique_ptr<Symbol> symbol) {
    return InsertSymbol(symbols.size(), std::move(symbol));
}

Symbol* WorldDefinition::InsertSymbol(std::size_t index, std::unique_ptr<Symbol> symbol) {
    // From here the world owns the symbol through a bare pointer; RemoveSymbol or the destructor
    // deletes it.
    Symbol* added = symbol.release();
    symbolSet.insert(added);
    symbols.insert(symbols.begin() + static_cast<std::ptrdiff_t>(index), added);
    return added;
}

void WorldDefinition::RemoveSymbol(Symbol* symbol) {
    symbolSet.erase(symbol);
    EraseFirst(symbols, symbol);
    delete symbol;
}

Production* WorldDefinition::AddProduction(std::unique_ptr<Production> production) {
    return InsertProduction(productions.size(), std::move(production));
}

Production* WorldDefinition::InsertProduction(std::size_t index,
                                              std::unique_ptr<Production> production) {
    Production* added = production.release();
    // The own productions have to be counted before the list grows, as the insertion invalidates
    // this iterator. With A1, B1, A2 in the list and another production of A inserted at index 2,
    // only A1 precedes it, so it becomes number 1, counted from 0, among A's own.
    const auto position = productions.begin() + static_cast<std::ptrdiff_t>(index);
    Symbol* lhs = added->Lhs();
    // Appending, as every reading of a world does, puts it after all of its symbol's own; only
    // an insertion inside the list (putting a removed production back) has to count them.
    const auto ownBefore =
        position == productions.end()
            ? static_cast<std::ptrdiff_t>(lhs->OwnProductions().size())
            : std::count_if(productions.begin(), position,
                            [lhs](const Production* p) { return p->Lhs() == lhs; });
    productionSet.insert(added);
    productions.insert(position, added);
    lhs->AddOwnProduction(added, static_cast<std::size_t>(ownBefore));
    for (const ProductionChild& child : added->Children()) {
        child.symbol->LinkReferencingProduction(added);
    }
    return added;
}

void WorldDefinition::RemoveProduction(Production* production) {
    productionSet.erase(production);
    EraseFirst(productions, production);
    // The production is still alive here because its left-hand symbol and children are read from
    // it to undo the links.
    production->Lhs()->RemoveOwnProduction(production);
    // Unlinking is idempotent, so a symbol used by several children is simply unlinked once.
    for (const ProductionChild& child : production->Children()) {
        child.symbol->UnlinkReferencingProduction(production);
    }
    delete production;
}
