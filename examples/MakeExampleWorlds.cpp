// Writes the example worlds and their models through the editing operations, so that the
// files come out exactly as the editor would save them, or as `tsy unpack` writes a folder.
#include "examples/ExampleModel.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldFolderWriter.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <stdexcept>

namespace {

using Vec3 = ExampleModel::Vec3;
using Material = ExampleModel::Material;

const Material teal{"teal", {0.1f, 0.55f, 0.6f}};
const Material navy{"navy", {0.12f, 0.18f, 0.45f}};
const Material gold{"gold", {0.85f, 0.65f, 0.2f}, {0.9f, 0.8f, 0.5f}, 80.0f};
const Material coral{"coral", {0.9f, 0.35f, 0.3f}};
const Material amber{"amber", {0.95f, 0.6f, 0.15f}};
const Material grass{"grass", {0.3f, 0.6f, 0.2f}, {0.05f, 0.05f, 0.05f}, 8.0f};
const Material leaves{"leaves", {0.15f, 0.45f, 0.15f}, {0.05f, 0.05f, 0.05f}, 8.0f};
const Material bark{"bark", {0.4f, 0.26f, 0.13f}, {0.05f, 0.05f, 0.05f}, 8.0f};
const Material sand{"sand", {0.85f, 0.78f, 0.55f}, {0.05f, 0.05f, 0.05f}, 8.0f};
const Material stone{"stone", {0.5f, 0.5f, 0.52f}, {0.2f, 0.2f, 0.2f}, 16.0f};
const Material plaster{"plaster", {0.92f, 0.9f, 0.85f}};
const Material roof{"roof", {0.6f, 0.15f, 0.12f}};
const Material violet{"violet", {0.55f, 0.3f, 0.85f}, {0.8f, 0.8f, 0.9f}, 96.0f, 0.85f};
const Material ice{"ice", {0.55f, 0.85f, 0.95f}, {0.9f, 0.9f, 0.9f}, 96.0f, 0.7f};
const Material jade{"jade", {0.2f, 0.7f, 0.45f}, {0.5f, 0.6f, 0.5f}, 48.0f};
const Material bone{"bone", {0.88f, 0.84f, 0.74f}, {0.2f, 0.2f, 0.2f}, 16.0f};

constexpr float Threshold = 0.02f;
constexpr int MaxTrianglesPerModel = 4000;

// A unit quaternion turning `degrees` about one of the coordinate axes.
std::array<float, 4> Turn(char axis, double degrees) {
    const double half = degrees * std::numbers::pi / 360.0;
    const auto s = static_cast<float>(std::sin(half)), c = static_cast<float>(std::cos(half));
    switch (axis) {
        case 'x':
            return {s, 0.0f, 0.0f, c};
        case 'y':
            return {0.0f, s, 0.0f, c};
        default:
            return {0.0f, 0.0f, s, c};
    }
}

Transform Place(Vec3 centre, float scale, std::array<float, 4> rotation = {0, 0, 0, 1}) {
    Transform transform;
    transform.rotation = rotation;
    transform.translation = centre;
    transform.scale = scale;
    return transform;
}

// Builds worlds one symbol and production at a time, writing each model as it is made.
class WorldBuilder {
public:
    explicit WorldBuilder(std::filesystem::path directory)
        : directory(std::move(directory)), models(this->directory / "models") {
        std::filesystem::create_directories(models);
    }

    ToolSymbol* Symbol(const std::string& name, const ExampleModel& model,
                       float threshold = Threshold) {
        if (model.TriangleCount() > MaxTrianglesPerModel) {
            throw std::runtime_error("The model " + name + " is too heavy for the explorer");
        }
        ToolSymbol* symbol = world.AddSymbol(name);
        world.SetModel(symbol, model.Write(models));
        world.SetThreshold(symbol, threshold);
        std::cout << "  " << name << ": " << model.TriangleCount() << " triangles\n";
        return symbol;
    }

    ToolProduction* Production(ToolSymbol* lhs, FadeType fade,
                               std::initializer_list<std::pair<ToolSymbol*, Transform>> children) {
        ToolProduction* production = world.CreateProduction(lhs, fade);
        for (const auto& [symbol, transform] : children) {
            AddChild(production, symbol, transform);
        }
        return production;
    }

    void AddChild(ToolProduction* production, ToolSymbol* symbol, const Transform& transform) {
        world.SetChildTransform(production, world.AddChild(production, symbol), transform);
    }

    void Save(const std::string& fileName) {
        world.Save(directory / fileName);
        std::cout << "Wrote " << (directory / fileName).string() << "\n";
    }

    // The world as a folder of text and OBJ files, its models in the folder's "models".
    void SaveFolder() {
        WriteWorldFolder(world, directory);
        std::cout << "Wrote " << (directory / "symbols.txt").string() << "\n";
    }

private:
    std::filesystem::path directory;
    std::filesystem::path models;
    ToolWorldDefinition world{nullptr};
};

// Each symbol is made of smaller copies of itself and of the others: a cube of eight corner
// cubes around an orb, an orb spiked with pyramids around a turned cube, and a pyramid of five
// pyramids with an orb in its hollow. Every model draws what its production holds, so the
// switch to the children is hard to see.
void MakeSelfSimilar(const std::filesystem::path& directory) {
    std::cout << "self-similar.tsy\n";
    WorldBuilder builder(directory);

    ExampleModel cubeModel("cube");
    for (float x : {0.0f, 0.6f}) {
        for (float y : {0.0f, 0.6f}) {
            for (float z : {0.0f, 0.6f}) {
                cubeModel.UseMaterial((x == y) == (y == z) ? navy : teal);
                cubeModel.AddBox({x, y, z}, {x + 0.4f, y + 0.4f, z + 0.4f});
            }
        }
    }
    // The orb child's own sphere, as it sits in this cube.
    cubeModel.UseMaterial(gold);
    cubeModel.AddSphere({0.38f, 0.38f, 0.38f}, {0.62f, 0.62f, 0.62f}, 1);

    ExampleModel orbModel("orb");
    orbModel.UseMaterial(gold);
    orbModel.AddSphere({0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, 2);
    orbModel.UseMaterial(coral);
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {0.0f, 0.8f}) {
            Vec3 low = {0.4f, 0.4f, 0.4f}, high = {0.6f, 0.6f, 0.6f};
            low[axis] = side;
            high[axis] = side + 0.2f;
            orbModel.AddOctahedron(low, high);
        }
    }

    ExampleModel pyramidModel("pyramid");
    pyramidModel.UseMaterial(coral);
    pyramidModel.AddPyramid({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    pyramidModel.UseMaterial(amber);
    pyramidModel.AddBox({0.02f, 0.0f, 0.02f}, {0.98f, 0.02f, 0.98f});

    ToolSymbol* cube = builder.Symbol("Cube", cubeModel);
    ToolSymbol* orb = builder.Symbol("Orb", orbModel);
    ToolSymbol* pyramid = builder.Symbol("Pyramid", pyramidModel, 0.03f);

    builder.Production(cube, NoFade,
                       {{cube, Place({0.2f, 0.2f, 0.2f}, 0.4f)},
                        {cube, Place({0.8f, 0.2f, 0.2f}, 0.4f)},
                        {cube, Place({0.2f, 0.8f, 0.2f}, 0.4f)},
                        {cube, Place({0.8f, 0.8f, 0.2f}, 0.4f)},
                        {cube, Place({0.2f, 0.2f, 0.8f}, 0.4f)},
                        {cube, Place({0.8f, 0.2f, 0.8f}, 0.4f)},
                        {cube, Place({0.2f, 0.8f, 0.8f}, 0.4f)},
                        {cube, Place({0.8f, 0.8f, 0.8f}, 0.4f)},
                        {orb, Place({0.5f, 0.5f, 0.5f}, 0.4f)}});
    // Pyramids point out of all six faces; their tips touch the orb's cube.
    builder.Production(orb, NoFade,
                       {{cube, Place({0.5f, 0.5f, 0.5f}, 0.35f, Turn('y', 45))},
                        {pyramid, Place({0.5f, 0.9f, 0.5f}, 0.2f)},
                        {pyramid, Place({0.5f, 0.1f, 0.5f}, 0.2f, Turn('x', 180))},
                        {pyramid, Place({0.9f, 0.5f, 0.5f}, 0.2f, Turn('z', -90))},
                        {pyramid, Place({0.1f, 0.5f, 0.5f}, 0.2f, Turn('z', 90))},
                        {pyramid, Place({0.5f, 0.5f, 0.9f}, 0.2f, Turn('x', 90))},
                        {pyramid, Place({0.5f, 0.5f, 0.1f}, 0.2f, Turn('x', -90))}});
    builder.Production(pyramid, NoFade,
                       {{pyramid, Place({0.25f, 0.25f, 0.25f}, 0.5f)},
                        {pyramid, Place({0.75f, 0.25f, 0.25f}, 0.5f)},
                        {pyramid, Place({0.25f, 0.25f, 0.75f}, 0.5f)},
                        {pyramid, Place({0.75f, 0.25f, 0.75f}, 0.5f)},
                        {pyramid, Place({0.5f, 0.75f, 0.5f}, 0.5f)},
                        {orb, Place({0.5f, 0.2f, 0.5f}, 0.25f)}});
    builder.Save("self-similar.tsy");
}

// Symbols sit inside one another in a loop: trees and a house in a garden, gardens on an
// island, an island inside a pebble, and pebbles lying in gardens and on islands. Whatever the
// viewer stands in, some production uses it as a child, so moving out invents ever larger
// surroundings.
void MakeSurroundings(const std::filesystem::path& directory) {
    constexpr float GardenGround = 0.04f;
    constexpr float IslandGround = 0.4f;
    std::cout << "surroundings.tsy\n";
    WorldBuilder builder(directory);

    ExampleModel treeModel("tree");
    treeModel.UseMaterial(bark);
    treeModel.AddLathe({0.42f, 0.0f, 0.42f}, {0.58f, 0.35f, 0.58f}, 6, 0.8f);
    treeModel.UseMaterial(leaves);
    treeModel.AddLathe({0.1f, 0.25f, 0.1f}, {0.9f, 0.75f, 0.9f}, 10, 0.0f);
    treeModel.AddLathe({0.2f, 0.55f, 0.2f}, {0.8f, 1.0f, 0.8f}, 10, 0.0f);

    ExampleModel houseModel("house");
    houseModel.UseMaterial(plaster);
    houseModel.AddBox({0.15f, 0.0f, 0.2f}, {0.85f, 0.5f, 0.8f});
    houseModel.UseMaterial(roof);
    houseModel.AddPyramid({0.1f, 0.5f, 0.15f}, {0.9f, 0.9f, 0.85f});

    ExampleModel pebbleModel("pebble");
    pebbleModel.UseMaterial(stone);
    pebbleModel.AddSphere({0.05f, 0.0f, 0.1f}, {0.95f, 0.45f, 0.9f}, 2);

    ExampleModel gardenModel("garden");
    gardenModel.UseMaterial(grass);
    gardenModel.AddBox({0.0f, 0.0f, 0.0f}, {1.0f, GardenGround, 1.0f});
    gardenModel.UseMaterial(plaster);
    gardenModel.AddBox({0.55f, GardenGround, 0.55f}, {0.9f, 0.2f, 0.9f});
    gardenModel.UseMaterial(roof);
    gardenModel.AddPyramid({0.53f, 0.2f, 0.53f}, {0.92f, 0.35f, 0.92f});
    gardenModel.UseMaterial(leaves);
    for (Vec3 at : {Vec3{0.1f, 0.0f, 0.1f}, Vec3{0.1f, 0.0f, 0.6f}, Vec3{0.6f, 0.0f, 0.1f}}) {
        gardenModel.AddLathe({at[0], GardenGround, at[2]}, {at[0] + 0.25f, 0.3f, at[2] + 0.25f}, 8,
                             0.0f);
    }

    // A floating island: a rock pointing down, sand, and grass on top at IslandGround.
    ExampleModel islandModel("island");
    islandModel.UseMaterial(stone);
    islandModel.AddLathe({0.0f, 0.0f, 0.0f}, {1.0f, 0.3f, 1.0f}, 12, 1.0f, 0.0f);
    islandModel.UseMaterial(sand);
    islandModel.AddLathe({0.0f, 0.3f, 0.0f}, {1.0f, 0.38f, 1.0f}, 12, 0.9f);
    islandModel.UseMaterial(grass);
    islandModel.AddLathe({0.1f, 0.38f, 0.1f}, {0.9f, IslandGround, 0.9f}, 12, 0.95f);
    islandModel.UseMaterial(leaves);
    for (Vec3 at : {Vec3{0.2f, 0.0f, 0.3f}, Vec3{0.55f, 0.0f, 0.2f}, Vec3{0.4f, 0.0f, 0.6f}}) {
        islandModel.AddLathe({at[0], IslandGround, at[2]},
                             {at[0] + 0.2f, IslandGround + 0.2f, at[2] + 0.2f}, 8, 0.0f);
    }

    // The ground of a garden and the body of an island are symbols of their own, without
    // productions, so they stay drawn while the garden or island shows its children.
    ExampleModel lawnModel("lawn");
    lawnModel.UseMaterial(grass);
    lawnModel.AddBox({0.0f, 0.0f, 0.0f}, {1.0f, GardenGround, 1.0f});

    ExampleModel shoreModel("shore");
    shoreModel.UseMaterial(stone);
    shoreModel.AddLathe({0.0f, 0.0f, 0.0f}, {1.0f, 0.3f, 1.0f}, 12, 1.0f, 0.0f);
    shoreModel.UseMaterial(sand);
    shoreModel.AddLathe({0.0f, 0.3f, 0.0f}, {1.0f, 0.38f, 1.0f}, 12, 0.9f);
    shoreModel.UseMaterial(grass);
    shoreModel.AddLathe({0.1f, 0.38f, 0.1f}, {0.9f, IslandGround, 0.9f}, 12, 0.95f);

    ToolSymbol* tree = builder.Symbol("Tree", treeModel);
    ToolSymbol* house = builder.Symbol("House", houseModel);
    ToolSymbol* pebble = builder.Symbol("Pebble", pebbleModel);
    ToolSymbol* garden = builder.Symbol("Garden", gardenModel);
    ToolSymbol* island = builder.Symbol("Island", islandModel);
    ToolSymbol* lawn = builder.Symbol("Lawn", lawnModel);
    ToolSymbol* shore = builder.Symbol("Shore", shoreModel);
    const Transform whole = Place({0.5f, 0.5f, 0.5f}, 1.0f);

    // Children stand on their parent's ground: a child of scale s on ground height g has its
    // centre at g + s / 2.
    builder.Production(garden, NoFade,
                       {{lawn, whole},
                        {house, Place({0.72f, GardenGround + 0.2f, 0.72f}, 0.4f, Turn('y', 15))},
                        {tree, Place({0.22f, GardenGround + 0.15f, 0.22f}, 0.3f)},
                        {tree, Place({0.22f, GardenGround + 0.125f, 0.72f}, 0.25f, Turn('y', 40))},
                        {tree, Place({0.72f, GardenGround + 0.1f, 0.2f}, 0.2f, Turn('y', 75))},
                        {pebble, Place({0.45f, GardenGround + 0.05f, 0.45f}, 0.1f)}});
    builder.Production(island, FadeIn,
                       {{shore, whole},
                        {garden, Place({0.3f, IslandGround + 0.15f, 0.35f}, 0.3f)},
                        {garden, Place({0.65f, IslandGround + 0.15f, 0.3f}, 0.3f, Turn('y', 90))},
                        {garden, Place({0.5f, IslandGround + 0.15f, 0.7f}, 0.3f, Turn('y', 200))},
                        {tree, Place({0.15f, IslandGround + 0.075f, 0.6f}, 0.15f)},
                        {tree, Place({0.85f, IslandGround + 0.06f, 0.6f}, 0.12f)},
                        {pebble, Place({0.8f, IslandGround + 0.04f, 0.85f}, 0.08f)}});
    // Inside a pebble floats a whole island, its rock where the pebble's bottom was.
    builder.Production(pebble, FadeIn, {{island, Place({0.5f, 0.45f, 0.5f}, 0.9f)}});
    builder.Save("surroundings.tsy");
}

// One production of every fade type, linked so that the explorer meets them all: crystals fade
// in, gems fade out, blocks do both, and rings switch at once.
void MakeFades(const std::filesystem::path& directory) {
    std::cout << "fades.tsy\n";
    WorldBuilder builder(directory);

    ExampleModel crystalModel("crystal");
    crystalModel.UseMaterial(violet);
    crystalModel.AddOctahedron({0.1f, 0.0f, 0.1f}, {0.9f, 1.0f, 0.9f});

    ExampleModel gemModel("gem");
    gemModel.UseMaterial(ice);
    gemModel.AddSphere({0.1f, 0.1f, 0.1f}, {0.9f, 0.9f, 0.9f}, 1);

    ExampleModel blockModel("block");
    blockModel.UseMaterial(amber);
    blockModel.AddBox({0.05f, 0.05f, 0.05f}, {0.95f, 0.95f, 0.95f});

    ExampleModel ringModel("ring");
    ringModel.UseMaterial(jade);
    for (int i = 0; i < 8; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / 8;
        const auto x = static_cast<float>(0.5 + 0.38 * std::cos(angle));
        const auto z = static_cast<float>(0.5 + 0.38 * std::sin(angle));
        ringModel.AddBox({x - 0.1f, 0.4f, z - 0.1f}, {x + 0.1f, 0.6f, z + 0.1f});
    }

    ToolSymbol* crystal = builder.Symbol("Crystal", crystalModel);
    ToolSymbol* gem = builder.Symbol("Gem", gemModel, 0.03f);
    ToolSymbol* block = builder.Symbol("Block", blockModel);
    ToolSymbol* ring = builder.Symbol("Ring", ringModel, 0.05f);

    builder.Production(crystal, FadeIn,
                       {{crystal, Place({0.5f, 0.85f, 0.5f}, 0.3f)},
                        {crystal, Place({0.5f, 0.15f, 0.5f}, 0.3f)},
                        {crystal, Place({0.85f, 0.5f, 0.5f}, 0.3f)},
                        {crystal, Place({0.15f, 0.5f, 0.5f}, 0.3f)},
                        {crystal, Place({0.5f, 0.5f, 0.85f}, 0.3f)},
                        {crystal, Place({0.5f, 0.5f, 0.15f}, 0.3f)},
                        {gem, Place({0.5f, 0.5f, 0.5f}, 0.35f)}});
    builder.Production(
        crystal, NoFade,
        {{ring, Place({0.5f, 0.5f, 0.5f}, 1.0f)}, {gem, Place({0.5f, 0.5f, 0.5f}, 0.5f)}});
    builder.Production(gem, FadeOut,
                       {{gem, Place({0.3f, 0.3f, 0.3f}, 0.4f)},
                        {gem, Place({0.7f, 0.7f, 0.3f}, 0.4f)},
                        {gem, Place({0.7f, 0.3f, 0.7f}, 0.4f)},
                        {gem, Place({0.3f, 0.7f, 0.7f}, 0.4f)},
                        {block, Place({0.5f, 0.5f, 0.5f}, 0.25f, Turn('z', 45))}});
    builder.Production(block, FadeInAndOut,
                       {{block, Place({0.25f, 0.25f, 0.25f}, 0.5f)},
                        {block, Place({0.75f, 0.75f, 0.25f}, 0.5f)},
                        {block, Place({0.75f, 0.25f, 0.75f}, 0.5f)},
                        {block, Place({0.25f, 0.75f, 0.75f}, 0.5f)},
                        {crystal, Place({0.75f, 0.25f, 0.25f}, 0.45f)},
                        {crystal, Place({0.25f, 0.75f, 0.25f}, 0.45f)},
                        {crystal, Place({0.25f, 0.25f, 0.75f}, 0.45f)},
                        {crystal, Place({0.75f, 0.75f, 0.75f}, 0.45f)}});
    builder.Production(ring, NoFade,
                       {{block, Place({0.88f, 0.5f, 0.5f}, 0.2f)},
                        {block, Place({0.12f, 0.5f, 0.5f}, 0.2f)},
                        {block, Place({0.5f, 0.5f, 0.88f}, 0.2f)},
                        {block, Place({0.5f, 0.5f, 0.12f}, 0.2f)},
                        {gem, Place({0.77f, 0.5f, 0.77f}, 0.2f)},
                        {gem, Place({0.23f, 0.5f, 0.77f}, 0.2f)},
                        {gem, Place({0.77f, 0.5f, 0.23f}, 0.2f)},
                        {gem, Place({0.23f, 0.5f, 0.23f}, 0.2f)}});
    builder.Save("fades.tsy");
}

// The first world anyone makes: one cube made of the twenty smaller cubes of a three-by-three
// grid that are not on the centre lines. It is dense: every expanded instance is replaced by
// twenty, so the frame holds hundreds of thousands of instances. The model is a plain block
// (twelve triangles), so that so many of them stay drawable.
void MakeSponge(const std::filesystem::path& directory) {
    constexpr int Grid = 3;
    constexpr float Third = 1.0f / Grid;
    std::cout << "sponge.tsy\n";
    WorldBuilder builder(directory);

    ExampleModel blockModel("sponge");
    blockModel.UseMaterial(bone);
    blockModel.AddBox({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    ToolSymbol* sponge = builder.Symbol("Sponge", blockModel);

    ToolProduction* production = builder.Production(sponge, NoFade, {});
    for (int x = 0; x < Grid; ++x) {
        for (int y = 0; y < Grid; ++y) {
            for (int z = 0; z < Grid; ++z) {
                // A cell with two or three middle coordinates lies on a hole through the cube.
                if ((x == 1) + (y == 1) + (z == 1) >= 2) {
                    continue;
                }
                const Vec3 centre = {(x + 0.5f) * Third, (y + 0.5f) * Third, (z + 0.5f) * Third};
                builder.AddChild(production, sponge, Place(centre, Third));
            }
        }
    }
    builder.Save("sponge.tsy");
}

// A folder world, as people write by hand: a plain of fields, each made of eight smaller
// fields around a tower. A tower is a stack of round slabs, each turned a little against the
// one below and carrying a glass lantern at its rim, so the lanterns wind up the tower; inside
// every lantern fades in a whole tower again.
void MakeSpiral(const std::filesystem::path& directory) {
    constexpr float SlabHeight = 0.25f;
    constexpr float Taper = 0.7f;
    constexpr float LanternSize = 0.15f;
    constexpr float Ground = 0.04f;
    constexpr float Cell = 1.0f / 3.0f;
    std::cout << "spiral/\n";
    WorldBuilder builder(directory / "spiral");

    ExampleModel slabModel("slab");
    slabModel.UseMaterial(stone);
    slabModel.AddLathe({0.0f, 0.0f, 0.0f}, {1.0f, SlabHeight, 1.0f}, 12, 1.0f);

    ExampleModel lanternModel("lantern");
    lanternModel.UseMaterial(ice);
    lanternModel.AddSphere({0.05f, 0.05f, 0.05f}, {0.95f, 0.95f, 0.95f}, 1);
    lanternModel.UseMaterial(gold);
    lanternModel.AddLathe({0.3f, 0.0f, 0.3f}, {0.7f, 0.1f, 0.7f}, 8, 1.0f);

    // What a tower's children draw: its slab, its lantern and the tapering rest above.
    ExampleModel towerModel("tower");
    towerModel.UseMaterial(stone);
    towerModel.AddLathe({0.0f, 0.0f, 0.0f}, {1.0f, SlabHeight, 1.0f}, 12, 1.0f);
    towerModel.UseMaterial(gold);
    towerModel.AddSphere(
        {1.0f - 1.5f * LanternSize, SlabHeight, 0.5f - 0.5f * LanternSize},
        {1.0f - 0.5f * LanternSize, SlabHeight + LanternSize, 0.5f + 0.5f * LanternSize}, 1);
    towerModel.UseMaterial(coral);
    towerModel.AddLathe({0.15f, SlabHeight, 0.15f}, {0.85f, 0.95f, 0.85f}, 12, 0.3f);

    // A field's ground with its tower, and the towers of the fields around it as stubs.
    ExampleModel fieldModel("field");
    fieldModel.UseMaterial(grass);
    fieldModel.AddBox({0.0f, 0.0f, 0.0f}, {1.0f, Ground, 1.0f});
    fieldModel.UseMaterial(stone);
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            const float size = (i == 1 && k == 1) ? Cell : Cell / 3.0f;
            const float x = (i + 0.5f) * Cell, z = (k + 0.5f) * Cell;
            fieldModel.AddLathe({x - 0.5f * size, Ground, z - 0.5f * size},
                                {x + 0.5f * size, 0.95f * size, z + 0.5f * size}, 8, 0.3f);
        }
    }

    ToolSymbol* field = builder.Symbol("Field", fieldModel);
    ToolSymbol* tower = builder.Symbol("Tower", towerModel);
    ToolSymbol* slab = builder.Symbol("Slab", slabModel);
    ToolSymbol* lantern = builder.Symbol("Lantern", lanternModel);

    ToolProduction* fields = builder.Production(field, NoFade, {});
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            const Vec3 centre = {(i + 0.5f) * Cell, 0.5f * Cell, (k + 0.5f) * Cell};
            builder.AddChild(fields, (i == 1 && k == 1) ? tower : field, Place(centre, Cell));
        }
    }
    builder.Production(
        tower, NoFade,
        {{slab, Place({0.5f, 0.5f, 0.5f}, 1.0f)},
         {lantern, Place({1.0f - LanternSize, SlabHeight + 0.5f * LanternSize, 0.5f}, LanternSize)},
         {tower, Place({0.5f, SlabHeight + 0.5f * Taper, 0.5f}, Taper, Turn('y', 30))}});
    builder.Production(lantern, FadeIn, {{tower, Place({0.5f, 0.45f, 0.5f}, 0.6f)}});
    builder.SaveFolder();
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path directory =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::path(TESSARY_SOURCE_DIR) / "examples" / "worlds";
    try {
        MakeSelfSimilar(directory);
        MakeSurroundings(directory);
        MakeFades(directory);
        MakeSponge(directory);
        MakeSpiral(directory);
    } catch (const std::exception& error) {
        std::cerr << "Error: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
