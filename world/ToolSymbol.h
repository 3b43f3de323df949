#pragma once

#include "foundation/PotentialObject.h"
#include "world/Symbol.h"

#include <filesystem>
#include <memory>
#include <string>

class ResourceManager;

// The editable face of a symbol: its name and the OBJ file it is drawn with.
class ToolSymbol {
public:
    struct ModelInfo {
        // As handed to SetModel; absolute after a world file was read.
        std::filesystem::path path;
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

    void SetModel(ResourceManager* resources, const std::filesystem::path& path);
    void ClearModel();

private:
    // The world takes the symbol over when this wrapper is inserted.
    friend class ToolWorldDefinition;

    std::string name;
    std::unique_ptr<Symbol> ownedSymbol;
    Symbol* symbol;
    PotentialObject<ModelInfo> modelInfo;
};
