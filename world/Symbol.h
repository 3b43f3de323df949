#pragma once

#include "math/AxisBox.h"
#include "math/Matrix.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class GraphicsFrame;
class Production;

// A unit cube of space, drawn with one model until it looks larger than its threshold, then
// replaced by the children of one of its own productions.
class Symbol {
public:
    // Frame, instance model-view matrix, alpha, scale level and line mode; the last three are
    // passed through unchanged to the model drawing.
    using DrawAction =
        std::function<void(GraphicsFrame*, const Matrix<4, 4, 0>*, float, int, bool)>;

    static constexpr float DefaultThreshold = 0.02f;

    Symbol() = default;
    Symbol(const Symbol&) = delete;
    Symbol& operator=(const Symbol&) = delete;

    // Where in the unit cube's coordinates the draw action adds what it draws: a box (empty
    // when it adds nothing), or none while that is not known, as for a model still loading.
    using ExtentAction = std::function<std::optional<AxisBox>()>;

    // An empty action clears it; the symbol then draws nothing. Without an extent action, where
    // the symbol draws is unknown.
    void SetDrawAction(DrawAction action, ExtentAction extent = {}) {
        drawAction = std::move(action);
        extentAction = std::move(extent);
    }
    const DrawAction& GetDrawAction() const { return drawAction; }
    // The box around what Draw adds, as the extent action tells it.
    std::optional<AxisBox> DrawExtent() const {
        if (!drawAction) {
            return AxisBox{};
        }
        return extentAction ? extentAction() : std::nullopt;
    }
    // Inline: the explorer draws hundreds of thousands of instances a frame through it.
    void Draw(GraphicsFrame* frame, const Matrix<4, 4, 0>* modelView, float alpha, int scaleLevel,
              bool lineMode) const {
        if (drawAction) {
            drawAction(frame, modelView, alpha, scaleLevel, lineMode);
        }
    }

    float Threshold() const { return threshold; }
    void SetThreshold(float value) { threshold = value; }

    // Productions whose left-hand side is this symbol, in the order they joined the world.
    const std::set<Production*>& OwnProductionSet() const { return ownProductionSet; }
    const std::vector<Production*>& OwnProductions() const { return ownProductions; }
    // Productions that use this symbol as a child, each once, in the order they were linked.
    const std::set<Production*>& ReferencingProductionSet() const {
        return referencingProductionSet;
    }
    const std::vector<Production*>& ReferencingProductions() const {
        return referencingProductions;
    }

private:
    // The world and the productions keep the links in step with the grammar.
    friend class Production;
    friend class WorldDefinition;

    // At `position` of the own list (at most its length).
    void AddOwnProduction(Production* production, std::size_t position);
    void RemoveOwnProduction(Production* production);
    void LinkReferencingProduction(Production* production);
    void UnlinkReferencingProduction(Production* production);

    std::set<Production*> ownProductionSet;
    std::vector<Production*> ownProductions;
    std::set<Production*> referencingProductionSet;
    std::vector<Production*> referencingProductions;
    DrawAction drawAction;
    ExtentAction extentAction;
    float threshold = DefaultThreshold;
};
