#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// What `tsy info` lists of a world, read from a world file or a folder alike. Symbols are
// numbered in the world's order, so that two symbols of one name stay apart.
struct WorldSummary {
    struct SymbolEntry {
        std::string name;
        // As the world names it: relative to the world file or the folder; empty for none.
        std::string model;
        // Where the model file is; empty for none.
        std::filesystem::path modelPath;
        float threshold;
    };

    struct ProductionEntry {
        std::size_t lhs;
        std::int32_t fade;
        std::vector<std::size_t> children;
    };

    // Reads a world file, or a folder with "symbols.txt"; models are not loaded. Throws what
    // the readers throw for a file that cannot be read.
    static WorldSummary Read(const std::filesystem::path& world);

    // The symbols the explorer can never reach from its start symbol, the first one: neither
    // inside it, by expanding, nor around it, by inventing the symbols that hold it.
    std::vector<std::size_t> Unreachable() const;

    std::vector<SymbolEntry> symbols;
    std::vector<ProductionEntry> productions;
};
