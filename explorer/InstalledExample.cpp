#include "explorer/InstalledExample.h"

#include <system_error>

std::filesystem::path InstalledExampleWorld() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // The relative path from the programs' folder to the example is the build's
    // (TESSARY_EXAMPLE_FROM_PROGRAM), fixed with the installation's layout.
    return (program.parent_path() / TESSARY_EXAMPLE_FROM_PROGRAM).lexically_normal();
}
