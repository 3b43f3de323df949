// Building a world from a symbols directory: "symbols.txt" plus the OBJ files it names.
#include "world/WorldDefinition.h"

#include "foundation/ScopedFStream.h"
#include "models/ModelFromObjFactory.h"
#include "models/OBJFile.h"
#include "rendering/DrawModel.h"
#include "world/SymbolsFile.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace {

// Vertices that mark a child's placement in a production object: its local origin and the far
// ends of its local x, y and z edges.
constexpr std::size_t OriginVertex = 2;
constexpr std::size_t XEdgeVertex = 1;
constexpr std::size_t YEdgeVertex = 3;
constexpr std::size_t ZEdgeVertex = 6;
constexpr std::size_t PlacementVertexCount = 7;

std::string FilePath(const std::string& directory, const std::string& name) {
    std::string path = directory + "/" + name;
    path.erase(path.find_last_not_of(" \t\r\n") + 1);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Maps the child's unit cube onto the box spanned by the three edges from the origin vertex.
Matrix4 PlacementMatrix(const std::vector<std::array<float, 3>>& vertices) {
    const std::array<float, 3>& origin = vertices[OriginVertex];
    Matrix4 matrix = Matrix4::Identity();
    const std::size_t edges[3] = {XEdgeVertex, YEdgeVertex, ZEdgeVertex};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            matrix[4 * column + row] = vertices[edges[column]][row] - origin[row];
        }
    }
    for (int row = 0; row < 3; ++row) {
        matrix[12 + row] = origin[row];
    }
    return matrix;
}

}  // namespace

void WorldDefinition::LoadFromDirectory(const std::string& directory) {
    std::unique_ptr<SymbolsFile> definitions;
    {
        ScopedFStream<std::ifstream> file(directory + "/symbols.txt");
        definitions = std::make_unique<SymbolsFile>(file.Get());
    }

    std::map<const SymbolDefinition*, Symbol*> symbolOf;
    for (const auto& definition : definitions->Symbols()) {
        auto symbol = std::make_unique<Symbol>();
        symbol->SetThreshold(definition->threshold);
        if (!definition->model.empty()) {
            const std::string path = FilePath(directory, definition->model);
            ResourceHandle<Model> handle(resources, path);
            const Model* model = handle.Get();
            if (model == nullptr) {
                throw LoadException("Error: Model '" + path + "' of symbol '" + definition->name +
                                    "' could not be loaded");
            }
            heldModels.push_back(std::move(handle));
            symbol->SetDrawAction(
                [model](GraphicsFrame* frame, const Matrix4* modelView, float alpha, int scaleLevel,
                        bool) { DrawModel(model, *frame, *modelView, alpha, scaleLevel, false); });
        }
        symbolOf[definition.get()] = AddSymbol(std::move(symbol));
    }

    for (const auto& definition : definitions->Productions()) {
        // Every child is checked before the production links any symbol to itself.
        std::vector<std::pair<Matrix4, Symbol*>> children;
        if (!definition->file.empty()) {
            const std::string path = FilePath(directory, definition->file);
            const std::string named = directory + "/" + definition->file;
            ResourceHandle<OBJFile> handle(resources, path);
            const OBJFile* file = handle.Get();
            if (file == nullptr) {
                throw LoadException("Error: Production file '" + path + "' could not be loaded");
            }
            for (const auto& object : file->Objects()) {
                const SymbolDefinition* child =
                    definitions->FindSymbol(object->name.substr(0, object->name.find('.')));
                if (child == nullptr) {
                    throw LoadException("Error: Symbol '" + object->name +
                                        "' was not defined, referenced in " + named);
                }
                if (object->vertices.size() < PlacementVertexCount) {
                    throw LoadException("Error: Object '" + object->name + "' in " + named +
                                        " has " + std::to_string(object->vertices.size()) +
                                        " vertices; placing a child takes at least 7");
                }
                children.emplace_back(PlacementMatrix(object->vertices), symbolOf[child]);
            }
        }
        auto production = std::make_unique<Production>(symbolOf[definition->lhs], definition->fade);
        for (const auto& [matrix, symbol] : children) {
            production->AddChild(matrix, symbol);
        }
        AddProduction(std::move(production));
    }
}
