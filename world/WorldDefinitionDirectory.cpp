// Building a world from a symbols directory: "symbols.txt" plus the OBJ files it names.
#include "world/WorldDefinition.h"

#include "models/ModelFromObjFactory.h"
#include "models/OBJFile.h"
#include "rendering/DrawModel.h"
#include "world/SymbolsFile.h"
#include "world/detail/SymbolsDirectory.h"

#include <map>

// Adds all symbols before the first production, since productions hold pointers to them. A
// LoadException does not take back what was added before it.
void WorldDefinition::LoadFromDirectory(const std::string& named) {
    const std::string directory = SymbolsDirectory::WithoutTrailingSlashes(named);
    const std::unique_ptr<SymbolsFile> definitions = SymbolsDirectory::ReadSymbolsFile(directory);

    // Keyed by the definition itself and not by its name, so two definitions of one name stay two
    // symbols.
    std::map<const SymbolDefinition*, Symbol*> symbolOf;
    for (const auto& definition : definitions->Symbols()) {
        auto symbol = std::make_unique<Symbol>();
        symbol->SetThreshold(definition->threshold);
        if (!definition->model.empty()) {
            const std::string path = SymbolsDirectory::FilePath(directory, definition->model);
            ResourceHandle<Model> handle(resources, path);
            const Model* model = handle.Get();
            if (model == nullptr) {
                throw LoadException("Model '" + path + "' of symbol '" + definition->name +
                                    "' could not be loaded");
            }
            // The draw action below captures only a bare pointer to the model, so the world holds
            // on to the handle that supplied it.
            heldModels.push_back(std::move(handle));
            // The name is captured by value because the definitions go away when this function
            // returns, while the action stays with the symbol. The bounds are likewise copied now.
            // A symbol without a model gets no draw action, which is how FindUndrawableChildren
            // recognises it.
            symbol->SetDrawAction(
                [model, name = definition->name](GraphicsFrame* frame, const Matrix4* modelView,
                                                 float alpha, int scaleLevel, bool) {
                    DrawModel(model, *frame, *modelView, alpha, scaleLevel, false, &name);
                },
                [bounds = model->Bounds()] { return std::optional<AxisBox>(bounds); });
        }
        symbolOf[definition.get()] = AddSymbol(std::move(symbol));
    }

    for (const auto& definition : definitions->Productions()) {
        // Every child is checked before the production links any symbol to itself.
        std::vector<SymbolsDirectory::PlacedChild> children;
        // A production without a file is still added, with no children.
        if (!definition->file.empty()) {
            const std::string path = SymbolsDirectory::FilePath(directory, definition->file);
            ResourceHandle<OBJFile> handle(resources, path);
            const OBJFile* file = handle.Get();
            if (file == nullptr) {
                throw LoadException("Production file '" + path + "' could not be loaded");
            }
            children = SymbolsDirectory::PlacedChildren(*file, *definitions,
                                                        directory + "/" + definition->file);
        }
        // All children are in place before AddProduction, because that call walks them to link
        // each child's symbol to the production; a child added later would go unlinked.
        auto production = std::make_unique<Production>(symbolOf[definition->lhs], definition->fade);
        for (const auto& child : children) {
            production->AddChild(child.placement, symbolOf[child.symbol]);
        }
        AddProduction(std::move(production));
    }
}
