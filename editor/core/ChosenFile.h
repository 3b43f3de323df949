#pragma once

#include <filesystem>
#include <string>

// The file a file dialog names by its folder and its file name, used exactly as given: on this
// platform a backslash or a colon is an ordinary character of a name, so neither is converted.
std::filesystem::path ChosenFile(const std::string& folder, const std::string& name);
