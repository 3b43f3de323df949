#pragma once

#include "world/ToolWorldDefinition.h"
#include "world/WorldDefinition.h"

#include <filesystem>
#include <string>

// Why reading the world file at `file` fails, as the reader says it; empty when it reads.
inline std::string WorldReadError(const std::filesystem::path& file) {
    try {
        const ToolWorldDefinition world(nullptr, file);
    } catch (const WorldDefinition::LoadException& error) {
        return error.what();
    }
    return {};
}
