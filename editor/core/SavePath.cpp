#include "editor/core/SavePath.h"

#include <unistd.h>

#include <system_error>

namespace SavePath {

namespace {

constexpr const char* worldExtension = ".tsy";

}  // namespace

std::filesystem::path WithWorldExtension(const std::filesystem::path& chosen) {
    if (chosen.has_filename() && !chosen.has_extension()) {
        std::filesystem::path withExtension = chosen;
        withExtension += worldExtension;
        return withExtension;
    }
    return chosen;
}

bool IsReadOnly(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (error || !fs::exists(status)) {
        return false;
    }
    constexpr fs::perms anyWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // The permission bits count for every user: the superuser passes access() for any file,
    // but a file marked read-only was marked so on purpose.
    return (status.permissions() & anyWrite) == fs::perms::none || access(file.c_str(), W_OK) != 0;
}

}  // namespace SavePath
