#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes an 8-bit RGB picture whose rows run from the bottom up, as OpenGL reads them.
// Throws GeneralException with the path and the reason when the file cannot be written.
void WriteBottomUpRgbPng(const std::string& path, int width, int height,
                         const std::vector<std::uint8_t>& pixels);
