/*
 * Builds the texts about a symbol's model and threshold. The three problem texts get their reason
 * from Failure, where an empty string means nothing to report, and each then wraps that reason in
 * its own wording. Since Failure waits for a model to finish loading, those three can block their
 * caller, while Model and Threshold don't go through it.
 */
#include "editor/core/SymbolLabels.h"

#include "editor/core/NumberText.h"
#include "world/ToolSymbol.h"
#include "world/ToolWorldDefinition.h"

#include <algorithm>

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
    // Nothing follows the last slash: "/" or "//" gives "/", while "/worlds/" gives ".".
    return text.find_first_not_of('/') == std::string::npos ? "/" : ".";
}

std::string Model(const ToolSymbol& symbol) {
    const ToolSymbol::ModelInfo* model = symbol.GetModelInfo();
    return model ? PathLeaf(model->path) : noModel;
}

std::string Threshold(const ToolSymbol& symbol) {
    return NumberText::Format(symbol.EngineSymbol()->Threshold());
}

namespace {

// Empty for a model that loaded or a symbol without one; waits for the loading to end.
std::string Failure(const ToolSymbol& symbol) {
    const ToolSymbol::ModelInfo* model = symbol.GetModelInfo();
    if (!model || model->model.IsEmpty() || model->model.Get()) {
        return {};
    }
    // A model that failed without a reason still needs a text here, because callers take an empty
    // one as success.
    const std::string failure = model->model.Failure();
    return failure.empty() ? "it could not be created" : failure;
}

}  // namespace

std::string ModelProblem(const ToolSymbol& symbol) {
    const std::string failure = Failure(symbol);
    return failure.empty() ? failure : "Cannot load " + Model(symbol) + ": " + failure;
}

std::string MissingModelsLine(const std::vector<const ToolSymbol*>& symbols) {
    std::string line;
    std::vector<const ToolSymbol*> named;
    for (const ToolSymbol* symbol : symbols) {
        // Compares pointers, so a repeated symbol keeps its first position in the line. The
        // pointers must not be null: each new one is dereferenced below.
        if (std::find(named.begin(), named.end(), symbol) != named.end()) {
            continue;
        }
        named.push_back(symbol);
        const std::string failure = Failure(*symbol);
        if (!failure.empty()) {
            line += (line.empty() ? "" : "; ") + symbol->Name() + " (" + Model(*symbol) + ": " +
                    failure + ")";
        }
    }
    return line.empty() ? line : "Drawn without their models: " + line;
}

std::string ModelProblems(const ToolWorldDefinition& world) {
    std::string lines;
    for (const ToolSymbol* symbol : world.SymbolsByName()) {
        const std::string failure = Failure(*symbol);
        if (!failure.empty()) {
            // A failure implies that the symbol has model info, so the pointer needs no check.
            // Each entry starts with its own line break, which also parts the first from the
            // heading.
            lines += "\n" + symbol->Name() + ": " + symbol->GetModelInfo()->path.string() + ": " +
                     failure;
        }
    }
    return lines.empty()
               ? lines
               : "These models cannot be loaded; their symbols are drawn without them:" + lines;
}

}  // namespace SymbolLabels
