#pragma once

#include "models/Model.h"
#include "world/WorldDefinition.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Detailed models for what tests and benchmarks ask of simplified meshes, made in memory.
//
// A bumpy ball: a closed surface of rings by segments quadrilaterals (two triangles each, a fan
// at each pole) around the unit cube's centre, with smooth normals of its own or, faceted, none
// (every triangle then has its face's normal), and with two materials meeting at the equator
// where asked.
struct BumpyBall {
    int rings = 100;
    int segments = 100;
    bool smooth = true;
    bool twoMaterials = false;
};
std::unique_ptr<Model> MakeBumpyBall(const BumpyBall& shape);

// A model read from OBJ text (the first object; text without any gets one), with the
// materials of `mtlText`, if given, as its library.
std::unique_ptr<Model> ModelFromText(const std::string& objText, const std::string& mtlText = "");
// The model of an OBJ file among the shared models (SharedModelsFolder()), read from where it
// lies; none where the folder or the file is absent.
std::unique_ptr<Model> SharedModel(const std::filesystem::path& relativePath);

// A world of one symbol drawn with `model` (which must outlive the world) whose production
// places eight copies of itself at a third of its size, one in each corner of its cube: the world
// a user makes of a detailed model, in which most instances are small on screen.
std::unique_ptr<WorldDefinition> EightCopiesWorld(const Model* model,
                                                  float threshold = Symbol::DefaultThreshold);
