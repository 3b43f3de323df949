/*
 * Maintains a symbol's two production lists, each as a set that decides membership and a vector
 * that keeps the order. Adding a known production or removing an unknown one changes nothing.
 * Removal only drops the pointer and does not delete the production.
 */
#include "world/Symbol.h"

#include <algorithm>

namespace {

// Erasing in place keeps the order of the remaining productions.
void EraseFirst(std::vector<Production*>& list, Production* production) {
    auto position = std::find(list.begin(), list.end(), production);
    if (position != list.end()) {
        list.erase(position);
    }
}

}  // namespace

void Symbol::AddOwnProduction(Production* production, std::size_t position) {
    // `position` matters only for a new production; one already listed keeps its place.
    if (ownProductionSet.insert(production).second) {
        ownProductions.insert(ownProductions.begin() + static_cast<std::ptrdiff_t>(position),
                              production);
    }
}

void Symbol::RemoveOwnProduction(Production* production) {
    if (ownProductionSet.erase(production) != 0) {
        EraseFirst(ownProductions, production);
    }
}

void Symbol::LinkReferencingProduction(Production* production) {
    if (referencingProductionSet.insert(production).second) {
        referencingProductions.push_back(production);
    }
}

void Symbol::UnlinkReferencingProduction(Production* production) {
    if (referencingProductionSet.erase(production) != 0) {
        EraseFirst(referencingProductions, production);
    }
}
