#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The `tsy` command line: inspects worlds and converts them between world files and folders.
// Results go to `out`; every problem is one line on `errors`.
namespace TsyCommands {

// Exit codes.
constexpr int Succeeded = 0;
// A world that could not be read, converted or written, or a model that is missing or fails.
constexpr int Failed = 1;
// Arguments that name no command or the wrong number of operands.
constexpr int WrongUsage = 2;

// `arguments` excludes the program name.
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors);

}  // namespace TsyCommands
