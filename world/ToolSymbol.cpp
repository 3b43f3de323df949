#include "world/ToolSymbol.h"

ToolSymbol::ToolSymbol(std::string name)
    : ToolSymbol(std::move(name), std::make_unique<Symbol>()) {}

ToolSymbol::ToolSymbol(std::string name, std::unique_ptr<Symbol> symbol)
    : name(std::move(name)), ownedSymbol(std::move(symbol)), symbol(ownedSymbol.get()) {}

void ToolSymbol::SetModel(ResourceManager*, const std::filesystem::path& path) {
    modelInfo.Destroy();
    modelInfo.Construct(ModelInfo{path});
}

void ToolSymbol::ClearModel() {
    symbol->SetDrawAction(nullptr);
    modelInfo.Destroy();
}
