/*
 * Feeds arbitrary bytes to the symbols parser and looks up each parsed production's left side; a
 * ParseException is an expected outcome, other exceptions end the run.
 */
#include "world/SymbolsFile.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        SymbolsFile file(in);
        for (const auto& production : file.Productions()) {
            file.FindSymbol(production->lhs->name);
        }
    } catch (const SymbolsFile::ParseException&) {
    }
    return 0;
}
