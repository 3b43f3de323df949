#pragma once

#include <optional>
#include <string>
#include <vector>

// The editor's command line: `ostrevan [world.tsy]`, `ostrevan --help` or `ostrevan --version`.
struct EditorOptions {
    // The world file to open at start, if one was given.
    std::optional<std::string> world;
    bool help = false;
    bool version = false;

    // Throws GeneralException with a message for a command line that is not understood.
    static EditorOptions Parse(const std::vector<std::string>& arguments);
    static std::string Usage();
};
