#pragma once

#include "models/Model.h"
#include "models/OBJFile.h"
#include "resources/ResourceFactory.h"

#include <istream>

class ResourceManager;

// Builds a Model resource from the text of an OBJ file: the file is read into a temporary
// OBJFile, whose material libraries are requested from the manager, and its first object
// becomes the model.
class ModelFromObjFactory : public TypedResourceFactory<Model> {
public:
    explicit ModelFromObjFactory(ResourceManager* manager) : manager(manager) {}

    // Throws ParseException when the file has no object or the object cannot become a model.
    void Create(void* memory, std::istream& in) override;
    // The model an OBJ object makes: one mesh per material, in order of first use by a face,
    // each OBJ vertex once per mesh, quads split in two. Throws ParseException when a face
    // refers to a vertex or normal the object lacks.
    static Model ModelOf(const OBJFile::Object& object);
    // A model's vertices and triangles are what fills the budget.
    std::size_t Footprint(const void* memory) const override {
        return static_cast<const Model*>(memory)->MemoryUsed();
    }

private:
    ResourceManager* manager;
};
