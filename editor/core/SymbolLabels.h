#pragma once

#include <filesystem>
#include <string>

class ToolSymbol;

// The texts the symbol panel shows for a symbol's model and threshold.
namespace SymbolLabels {

inline constexpr const char* noModel = "[Nothing]";

// The last component of a path: "cube.obj" for "/worlds/models/cube.obj", "." for a path that
// ends in a slash, "/" for the root alone.
std::string PathLeaf(const std::filesystem::path& path);

// The model file's last path component, or "[Nothing]" for a symbol without a model.
std::string Model(const ToolSymbol& symbol);

// The threshold in the editor's number notation (0.02, 1, 0.123457).
std::string Threshold(const ToolSymbol& symbol);

}  // namespace SymbolLabels
