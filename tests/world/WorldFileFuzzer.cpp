#include "world/ToolWorldDefinition.h"

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

// The reader takes a path, so every input goes through one scratch file per process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("tessary-world-fuzz-" + std::to_string(getpid()) + ".tsy");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        ToolWorldDefinition world(nullptr, file);
        world.Save(file);
    } catch (const WorldDefinition::LoadException&) {
    }
    return 0;
}
