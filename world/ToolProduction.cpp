/*
 * Applies each child edit twice, first to the transform list and then to the engine production,
 * which receives the transform as a matrix. Indices are checked against the list before either one
 * is touched, and both use the same index, so entry i of one describes child i of the other.
 */
#include "world/ToolProduction.h"

#include "foundation/Check.h"
#include "world/ToolSymbol.h"

ToolProduction::ToolProduction(std::unique_ptr<Production> production)
    : ownedProduction(std::move(production)), production(ownedProduction.get()) {}

void ToolProduction::AddChild(const Transform& transform, ToolSymbol* symbol) {
    // The current size is a valid insertion index, so appending needs no code of its own.
    InsertChild(static_cast<int>(transforms.size()), transform, symbol);
}

void ToolProduction::InsertChild(int index, const Transform& transform, ToolSymbol* symbol) {
    TESSARY_CHECK(index >= 0 && index <= static_cast<int>(transforms.size()), index,
                  transforms.size());
    transforms.insert(transforms.begin() + index, transform);
    production->InsertChild(index, transform.ToMatrix(), symbol->EngineSymbol());
}

void ToolProduction::SetTransform(int index, const Transform& transform) {
    TESSARY_CHECK(index >= 0 && index < static_cast<int>(transforms.size()), index,
                  transforms.size());
    transforms[index] = transform;
    production->SetChildMatrix(index, transform.ToMatrix());
}

void ToolProduction::RemoveChild(int index) {
    TESSARY_CHECK(index >= 0 && index < static_cast<int>(transforms.size()), index,
                  transforms.size());
    transforms.erase(transforms.begin() + index);
    production->RemoveChild(index);
}
