/*
 * Edits the ordered children of a production and keeps the child symbols' referencing lists in
 * step. Inserting links the symbol every time, while removing unlinks it only when no other child
 * uses it.
 */
#include "world/Production.h"

#include "world/Symbol.h"

#include <algorithm>
#include <cassert>

void Production::AddChild(const Matrix<4, 4, 0>& matrix, Symbol* symbol) {
    InsertChild(static_cast<int>(children.size()), matrix, symbol);
}

void Production::InsertChild(int index, const Matrix<4, 4, 0>& matrix, Symbol* symbol) {
    assert(index >= 0 && index <= static_cast<int>(children.size()));
    children.emplace(children.begin() + index, matrix, symbol);
    // Safe to repeat for a symbol already used here, because Symbol keeps each referencing
    // production once.
    symbol->LinkReferencingProduction(this);
}

void Production::SetChildMatrix(int index, const Matrix<4, 4, 0>& matrix) {
    assert(index >= 0 && index < static_cast<int>(children.size()));
    ProductionChild& child = children[index];
    // Builds a whole new child so that the inverse and the characteristic roots follow the matrix.
    // The symbol stays, so no link changes.
    child = ProductionChild(matrix, child.symbol);
}

void Production::RemoveChild(int index) {
    assert(index >= 0 && index < static_cast<int>(children.size()));
    // Read before the erase, which destroys this child.
    Symbol* symbol = children[index].symbol;
    children.erase(children.begin() + index);
    // With children B and B, removing one keeps the link and removing the other drops it.
    if (!UsesSymbol(symbol)) {
        symbol->UnlinkReferencingProduction(this);
    }
}

bool Production::UsesSymbol(const Symbol* symbol) const {
    return std::any_of(children.begin(), children.end(),
                       [symbol](const ProductionChild& child) { return child.symbol == symbol; });
}
