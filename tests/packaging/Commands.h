#pragma once

#include "ProgramRun.h"

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// What a command run to its end left behind.
struct CommandResult {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Runs `program` without a display in a fresh folder of its own and waits at most `seconds`
// for it; a command still running then is killed and reported with exit code -1.
inline CommandResult RunCommand(const std::string& program,
                                const std::vector<std::string>& arguments, double seconds = 120.0) {
    ProgramRun run(program, arguments, "");
    run.WaitForExit(seconds);
    return {run.ExitCode(), run.Output(), run.Errors()};
}

// The program of that name in a folder of PATH, or an empty path where there is none.
inline std::filesystem::path FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}
