#pragma once

#include <filesystem>
#include <vector>

// Reads a model's files as loading them would, but from disk and without the resource manager:
// a file that has just been saved can be judged before anything built from it is replaced.
namespace ModelFileCheck {

// Parses the OBJ file at `path` and the material libraries it names (relative to its folder)
// and builds the model its first object makes. Returns the paths of the libraries it names.
// Throws MessageException saying which file is at fault, which line where one is, and what is
// wrong. A library that cannot be opened is no fault, as in loading.
std::vector<std::filesystem::path> CheckModel(const std::filesystem::path& path);

// The paths of the material libraries the OBJ file at `path` names, read from its "mtllib"
// lines without parsing the rest: for a model that has just been loaded, whose faults were
// reported then. Throws MessageException when the file cannot be read.
std::vector<std::filesystem::path> LibrariesNamed(const std::filesystem::path& path);

}  // namespace ModelFileCheck
