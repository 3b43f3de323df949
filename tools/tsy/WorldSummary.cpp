/*
 * Reduces a world file or a folder to one listing in which productions refer to symbols by
 * position. Both readers number the symbols first, remembering the position of each source
 * pointer, and then translate the productions' pointers into positions. The listing therefore
 * stays usable after the source world is destroyed, and Unreachable needs nothing but those
 * positions.
 */
#include "tools/tsy/WorldSummary.h"

#include "world/ToolWorldDefinition.h"
#include "world/WorldFolder.h"

#include <map>

namespace {

WorldSummary FromWorldFile(const std::filesystem::path& file) {
    const ToolWorldDefinition world(nullptr, file);
    // Model paths are listed relative to the path the world itself holds, not to the argument.
    const std::filesystem::path worldFile = *world.FilePath();
    WorldSummary summary;
    std::map<const Symbol*, std::size_t> index;
    for (const auto& symbol : world.Symbols()) {
        WorldSummary::SymbolEntry entry{symbol->Name(), "", "",
                                        symbol->EngineSymbol()->Threshold()};
        if (const ToolSymbol::ModelInfo* model = symbol->GetModelInfo()) {
            entry.modelPath = model->path;
            entry.model = ToolWorldDefinition::MakeRelativePath(worldFile, model->path);
        }
        // Keyed by the engine symbol, since that is what productions point to. The size before the
        // push is the position the new entry will take.
        index[symbol->EngineSymbol()] = summary.symbols.size();
        summary.symbols.push_back(std::move(entry));
    }
    for (const auto& production : world.Productions()) {
        const Production& engine = *production->EngineProduction();
        // Relies on the loop above having numbered every symbol: an unknown pointer would silently
        // get position 0, the start symbol.
        WorldSummary::ProductionEntry entry{index[engine.Lhs()], engine.Fade(), {}};
        for (const ProductionChild& child : engine.Children()) {
            entry.children.push_back(index[child.symbol]);
        }
        summary.productions.push_back(std::move(entry));
    }
    return summary;
}

// Follows the same two passes as the world file reader, but keys the positions by the folder's
// symbol definitions.
WorldSummary FromFolder(const std::filesystem::path& path) {
    const WorldFolder folder(path);
    WorldSummary summary;
    std::map<const SymbolDefinition*, std::size_t> index;
    for (const auto& definition : folder.Definitions().Symbols()) {
        index[definition.get()] = summary.symbols.size();
        summary.symbols.push_back({definition->name, definition->model,
                                   folder.ModelPath(*definition), definition->threshold});
    }
    for (const WorldFolder::ProductionFile& production : folder.Productions()) {
        WorldSummary::ProductionEntry entry{
            index[production.definition->lhs], production.definition->fade, {}};
        for (const WorldFolder::Child& child : production.children) {
            entry.children.push_back(index[child.symbol]);
        }
        summary.productions.push_back(std::move(entry));
    }
    return summary;
}

}  // namespace

WorldSummary WorldSummary::Read(const std::filesystem::path& world) {
    std::error_code error;
    // A path that does not exist or cannot be examined counts as no directory, so the world file
    // reader deals with it.
    if (std::filesystem::is_directory(world, error)) {
        return FromFolder(world);
    }
    return FromWorldFile(world);
}

// Walks the links from symbol 0 and returns the positions it did not meet, in ascending order.
// With symbols A, B, C, D and productions A -> B, C -> B and D -> D, C is reached through B, and
// the result is {3}.
std::vector<std::size_t> WorldSummary::Unreachable() const {
    if (symbols.empty()) {
        return {};
    }
    // A production links its left-hand symbol with each child both ways: the explorer expands
    // the one into the other, and invents the one around the other as the viewer moves out.
    std::vector<std::vector<std::size_t>> linked(symbols.size());
    for (const ProductionEntry& production : productions) {
        for (std::size_t child : production.children) {
            linked[production.lhs].push_back(child);
            linked[child].push_back(production.lhs);
        }
    }
    std::vector<bool> reached(symbols.size(), false);
    std::vector<std::size_t> pending = {0};
    reached[0] = true;
    while (!pending.empty()) {
        const std::size_t symbol = pending.back();
        pending.pop_back();
        for (std::size_t next : linked[symbol]) {
            if (!reached[next]) {
                // Marked when queued, not when taken out, so each symbol is queued at most once
                // and cycles end.
                reached[next] = true;
                pending.push_back(next);
            }
        }
    }
    std::vector<std::size_t> unreachable;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (!reached[i]) {
            unreachable.push_back(i);
        }
    }
    return unreachable;
}
