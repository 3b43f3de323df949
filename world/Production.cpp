/*
 * Edits a production's child list and keeps the child symbols' links back to the production in
 * step. Inserting links the symbol, and removing unlinks it once no other child uses it.
 */
#include "world/Production.h"

#include "foundation/Check.h"
#include "world/Symbol.h"

#include <algorithm>

void Production::AddChild(const Matrix<4, 4, 0>& matrix, Symbol* symbol) {
    InsertChild(static_cast<int>(children.size()), matrix, symbol);
}

void Production::InsertChild(int index, const Matrix<4, 4, 0>& matrix, Symbol* symbol) {
    TESSARY_CHECK(index >= 0 && index <= static_cast<int>(children.size()), index, children.size());
    children.emplace(children.begin() + index, matrix, symbol);
    symbol->LinkReferencingProduction(this);
}

void Production::SetChildMatrix(int index, const Matrix<4, 4, 0>& matrix) {
    TESSARY_CHECK(index >= 0 && index < static_cast<int>(children.size()), index, children.size());
    ProductionChild& child = children[index];
    // Rebuilt whole so that the inverse and roots follow the new matrix; the symbol stays, so no
    // link changes.
    child = ProductionChild(matrix, child.symbol);
}

void Production::RemoveChild(int index) {
    TESSARY_CHECK(index >= 0 && index < static_cast<int>(children.size()), index, children.size());
    Symbol* symbol = children[index].symbol;
    children.erase(children.begin() + index);
    // With children A, B, A, removing the first A keeps the link, and removing the other drops it.
    if (!UsesSymbol(symbol)) {
        symbol->UnlinkReferencingProduction(this);
    }
}

bool Production::UsesSymbol(const Symbol* symbol) const {
    return std::any_of(children.begin(), children.end(),
                       [symbol](const ProductionChild& child) { return child.symbol == symbol; });
}
