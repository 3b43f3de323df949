#pragma once

#include "foundation/PotentialObject.h"
#include "models/Model.h"
#include "resources/ResourceHandle.h"
#include "world/Symbol.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class ResourceManager;

// The editable face of a symbol: its name and the OBJ file it is drawn with.
class ToolSymbol {
public:
    struct ModelInfo {
        // As handed to SetModel; absolute after a world file was read.
        std::filesystem::path path;
        // Empty when the world has no resource manager to load models through.
        ResourceHandle<Model> model;
    };

    explicit ToolSymbol(std::string name);
    ToolSymbol(std::string name, std::unique_ptr<Symbol> symbol);
    ToolSymbol(const ToolSymbol&) = delete;
    ToolSymbol& operator=(const ToolSymbol&) = delete;

    const std::string& Name() const { return name; }
    Symbol* EngineSymbol() const { return symbol; }
    // Null while the symbol has no model.
    const ModelInfo* GetModelInfo() const {
        return modelInfo.IsConstructed() ? &*modelInfo : nullptr;
    }

    // Releases the current model, requests the new one (it may still be loading when this
    // returns) and makes the symbol draw it. Without a resource manager only the path is kept.
    void SetModel(ResourceManager* resources, const std::filesystem::path& path);
    // The symbol draws nothing from then on.
    void ClearModel();

    // The symbol's drawing action: adds the model to the frame once it is loaded, without
    // waiting for it; a model still loading or failed draws nothing. The wrapper must outlive
    // any drawing.
    void Draw(GraphicsFrame* frame, const Matrix<4, 4, 0>* modelView, float alpha, int scaleLevel,
              bool lineMode) const;
    // Where Draw adds what it draws: the model's bounds once it is loaded (empty without a
    // model, or for one that failed to load); unknown while it loads.
    std::optional<AxisBox> DrawExtent() const;

private:
    // The world takes the symbol over when this wrapper is inserted.
    friend class ToolWorldDefinition;

    std::string name;
    std::unique_ptr<Symbol> ownedSymbol;
    Symbol* symbol;
    PotentialObject<ModelInfo> modelInfo;
};
