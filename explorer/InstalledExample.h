#pragma once

#include <filesystem>

// The example world installed with the program (self-similar.tsy), found from where the
// program itself is, so that it holds under any installation prefix.
std::filesystem::path InstalledExampleWorld();
