// A world folder in one input: the text of "symbols.txt", a NUL byte, then the OBJ file that
// places the children of every production naming one.
#include "models/OBJFile.h"
#include "world/PlacementBox.h"
#include "world/SymbolsFile.h"
#include "world/WorldDefinition.h"
#include "world/detail/SymbolsDirectory.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Symbols go in first, because a production needs the pointers of its symbols. symbolOf is keyed
// by the definition's address and not its name, so namesakes stay apart.
void BuildWorld(const SymbolsFile& symbols, const OBJFile& placements) {
    WorldDefinition world(nullptr);
    std::map<const SymbolDefinition*, Symbol*> symbolOf;
    for (const auto& definition : symbols.Symbols()) {
        auto symbol = std::make_unique<Symbol>();
        symbol->SetThreshold(definition->threshold);
        symbolOf[definition.get()] = world.AddSymbol(std::move(symbol));
    }
    for (const auto& definition : symbols.Productions()) {
        auto production = std::make_unique<Production>(symbolOf[definition->lhs], definition->fade);
        if (!definition->file.empty()) {
            for (const auto& child :
                 SymbolsDirectory::PlacedChildren(placements, symbols, definition->file)) {
                // The result is dropped; the call is there to run the transform calculation on the
                // input's placements.
                PlacementBox::TransformOf(child.placement);
                production->AddChild(child.placement, symbolOf[child.symbol]);
            }
        }
        world.AddProduction(std::move(production));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // For "A=", NUL, "o A", split is 2 and the OBJ text starts at 3. Without a NUL, split is the
    // input's size and the OBJ text is empty; the second min keeps the start within range, since
    // substr throws beyond the end.
    const std::size_t split = std::min(input.find('\0'), input.size());
    std::istringstream symbolsText{std::string(input.substr(0, split))};
    const std::string_view objText = input.substr(std::min(split + 1, input.size()));
    // Never calls back, so material libraries named in the OBJ text are not looked up on disk.
    const auto noLibraries = [](const std::string&, const std::function<void(const MTLFile&)>&) {};
    try {
        const SymbolsFile symbols(symbolsText);
        const OBJFile placements(objText, noLibraries);
        BuildWorld(symbols, placements);
    } catch (const SymbolsFile::ParseException&) {
    } catch (const ParseException&) {
    } catch (const WorldDefinition::LoadException&) {
    }
    return 0;
}
