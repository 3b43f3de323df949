#pragma once

#include "editor/core/EditHistory.h"
#include "editor/core/ProductionEditScene.h"
#include "editor/core/TransformModifier.h"
#include "tests/world/ModelFixture.h"
#include "world/ToolWorldDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

// A world with the production P -> C C ..., edited by a scene that the test opens once the
// children are in place. Child models load from the fixture's scratch folder.
class SceneFixture : public ModelFixture {
public:
    // The turn of a stored rotation in degrees, whichever sign its w has.
    static double TurnDegrees(const Transform& transform) {
        const double w = std::min(1.0, std::abs(static_cast<double>(transform.rotation[3])));
        return 2.0 * std::acos(w) * 180.0 / 3.14159265358979323846;
    }

protected:
    static Transform At(float x, float y, float z, float scale) {
        Transform transform;
        transform.translation = {x, y, z};
        transform.scale = scale;
        return transform;
    }

    int AddChild(const Transform& transform = Transform{}) {
        const int index = world.AddChild(production, child);
        world.SetChildTransform(production, index, transform);
        return index;
    }

    // Gives the child symbol a model of `meshes` triangles, one material each.
    void GiveChildAModel(int meshes) {
        WriteColours();
        world.SetModel(child, Write("child.obj", TriangleModel(meshes)));
    }

    ProductionEditScene& OpenScene() { return scene.emplace(history, *production); }

    const Transform& Stored(int index) const { return production->Transforms()[index]; }

    ToolWorldDefinition world{&resources};
    ToolSymbol* parent = world.AddSymbol("P");
    ToolSymbol* child = world.AddSymbol("C");
    ToolProduction* production = world.CreateProduction(parent, NoFade);
    EditHistory history{world};
    // Closed before the world goes.
    std::optional<ProductionEditScene> scene;
};
