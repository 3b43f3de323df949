/*
 * Applies each child edit at the same index to the editable transforms and to the engine
 * production, which receives the transform as a matrix, so entry i on both sides describes the
 * same child.
 */
#include "world/ToolProduction.h"

#include "world/ToolSymbol.h"

#include <cassert>

// The raw pointer is taken from the member, as the parameter is empty after the move. It stays
// usable when ownership later passes to the world.
ToolProduction::ToolProduction(std::unique_ptr<Production> production)
    : ownedProduction(std::move(production)), production(ownedProduction.get()) {}

void ToolProduction::AddChild(const Transform& transform, ToolSymbol* symbol) {
    InsertChild(static_cast<int>(transforms.size()), transform, symbol);
}

void ToolProduction::InsertChild(int index, const Transform& transform, ToolSymbol* symbol) {
    assert(index >= 0 && index <= static_cast<int>(transforms.size()));
    transforms.insert(transforms.begin() + index, transform);
    production->InsertChild(index, transform.ToMatrix(), symbol->EngineSymbol());
}

void ToolProduction::SetTransform(int index, const Transform& transform) {
    assert(index >= 0 && index < static_cast<int>(transforms.size()));
    transforms[index] = transform;
    production->SetChildMatrix(index, transform.ToMatrix());
}

void ToolProduction::RemoveChild(int index) {
    assert(index >= 0 && index < static_cast<int>(transforms.size()));
    transforms.erase(transforms.begin() + index);
    production->RemoveChild(index);
}
