#pragma once

#include "world/Production.h"
#include "world/Transform.h"

#include <memory>
#include <vector>

class ToolSymbol;

// The editable face of a production: one Transform per child, kept in step with the child
// matrices of the engine production.
class ToolProduction {
public:
    explicit ToolProduction(std::unique_ptr<Production> production);
    ToolProduction(const ToolProduction&) = delete;
    ToolProduction& operator=(const ToolProduction&) = delete;

    Production* EngineProduction() const { return production; }
    const std::vector<Transform>& Transforms() const { return transforms; }

    void AddChild(const Transform& transform, ToolSymbol* symbol);
    // At `index` (at most the child count).
    void InsertChild(int index, const Transform& transform, ToolSymbol* symbol);
    // Indices must be below the child count.
    void SetTransform(int index, const Transform& transform);
    void RemoveChild(int index);

private:
    // The world takes the production over when this wrapper is inserted.
    friend class ToolWorldDefinition;

    std::unique_ptr<Production> ownedProduction;
    Production* production;
    std::vector<Transform> transforms;
};
