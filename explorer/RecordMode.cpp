/*
 * Opens a flight's file and hands it to the recorder with the seed and the world's name and
 * digest.
 */
#include "explorer/RecordMode.h"

#include "foundation/Exceptions.h"
#include "world/WorldDigest.h"

#include <filesystem>

namespace {

// The world's last path element ("worlds/forest/" gives "forest"), for the flight's header.
std::string WorldName(const std::string& path) {
    std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
    // A trailing slash leaves an empty last element, which parent_path drops.
    if (normal.filename().empty()) {
        normal = normal.parent_path();
    }
    const std::string name = normal.filename().string();
    return name.empty() ? path : name;
}

// Returns the stream so that it can be opened within the initializer list, before the recorder
// receives it; this relies on `file` being declared ahead of `recorder`.
std::ofstream& OpenFlightFile(std::ofstream& file, const std::string& path) {
    file.open(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        throw GeneralException("Cannot write the flight to '" + path + "'");
    }
    return file;
}

}  // namespace

FlightRecording::FlightRecording(const std::string& path, unsigned seed,
                                 const std::string& worldPath)
    : recorder(OpenFlightFile(file, path), path, seed, WorldName(worldPath),
               WorldDigest(worldPath)) {}
