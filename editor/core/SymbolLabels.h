#pragma once

#include <filesystem>
#include <string>
#include <vector>

class ToolSymbol;
class ToolWorldDefinition;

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

// Why the symbol's model cannot be drawn, "Cannot load cube.obj: REASON", once its loading has
// ended (this waits for it); empty for a model that loaded, and for a symbol without one or a
// world without a resource manager.
std::string ModelProblem(const ToolSymbol& symbol);

// One line naming the symbols among these that are drawn without their model and why:
// "Drawn without their models: Tree (tree.obj: REASON); Rock (rock.obj: REASON)"; empty when
// every model loaded. Waits for models still loading. Each symbol is named once.
std::string MissingModelsLine(const std::vector<const ToolSymbol*>& symbols);

// Every model of the world that cannot be loaded, one line each ("Tree: /w/tree.obj: REASON")
// in name order after a line that says what they are; empty when every model loaded.
std::string ModelProblems(const ToolWorldDefinition& world);

}  // namespace SymbolLabels
