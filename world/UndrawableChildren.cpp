/*
 * Finds the production children that can never lead to a model. A first stage collects the symbols
 * that draw something themselves or through a descendant, repeating until the set stops growing; a
 * second stage reports each child whose symbol is outside that set.
 */
#include "world/UndrawableChildren.h"

#include "world/Production.h"
#include "world/Symbol.h"
#include "world/WorldDefinition.h"

#include <set>

namespace {

// The symbols that draw something somewhere below them: those with a model, then, until no
// more are found, those with a production placing one of them.
std::set<const Symbol*> SymbolsThatDraw(const WorldDefinition& world) {
    std::set<const Symbol*> drawing;
    for (const Symbol* symbol : world.Symbols()) {
        if (symbol->GetDrawAction()) {
            drawing.insert(symbol);
        }
    }
    // Whole passes are repeated because a production may come before those of its child symbols:
    // with A -> B listed ahead of B -> C and only C having a model, the first pass adds B and the
    // second adds A. Symbols are only added, so the loop ends even for a grammar that refers to
    // itself.
    for (bool grown = true; grown;) {
        grown = false;
        for (const Production* production : world.Productions()) {
            if (drawing.count(production->Lhs()) != 0) {
                continue;
            }
            for (const ProductionChild& child : production->Children()) {
                if (drawing.count(child.symbol) != 0) {
                    drawing.insert(production->Lhs());
                    grown = true;
                    break;
                }
            }
        }
    }
    return drawing;
}

}  // namespace

std::vector<UndrawableChild> FindUndrawableChildren(const WorldDefinition& world) {
    const std::set<const Symbol*> drawing = SymbolsThatDraw(world);
    std::vector<UndrawableChild> undrawable;
    for (const Production* production : world.Productions()) {
        const std::vector<ProductionChild>& children = production->Children();
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (drawing.count(children[i].symbol) == 0) {
                undrawable.push_back({production, i});
            }
        }
    }
    return undrawable;
}
