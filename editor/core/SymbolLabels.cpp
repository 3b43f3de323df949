/*
 * Derives short display texts from a symbol, working on the path's text alone without touching the
 * file system.
 */
#include "editor/core/SymbolLabels.h"

#include "editor/core/NumberText.h"
#include "world/ToolSymbol.h"

namespace SymbolLabels {

std::string PathLeaf(const std::filesystem::path& path) {
    const std::string text = path.generic_string();
    const std::size_t lastSlash = text.find_last_of('/');
    if (lastSlash == std::string::npos) {
        return text;
    }
    if (lastSlash + 1 < text.size()) {
        return text.substr(lastSlash + 1);
    }
    // The text ends in a slash here: "models/" gives ".", while "/" or "//" gives "/". An empty
    // path was already returned as empty above.
    return text.find_first_not_of('/') == std::string::npos ? "/" : ".";
}

std::string Model(const ToolSymbol& symbol) {
    const ToolSymbol::ModelInfo* model = symbol.GetModelInfo();
    return model ? PathLeaf(model->path) : noModel;
}

std::string Threshold(const ToolSymbol& symbol) {
    return NumberText::Format(symbol.EngineSymbol()->Threshold());
}

}  // namespace SymbolLabels
