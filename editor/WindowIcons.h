#pragma once

#include <string_view>
#include <vector>

// The program's icon as PNG files, smallest first, rendered from its SVG when the program is
// built (cmake/Icons.cmake).
std::vector<std::string_view> WindowIconPngs();
