#pragma once

#include <cstdint>

// The largest outside files a world is read from; a larger one is refused before anything is
// read. A world file of a million productions takes some 13 MB, and the limits leave room for
// worlds far larger, while a file that would exhaust memory in reading is never tried.
namespace WorldFileLimits {

constexpr std::int64_t WorldFile = std::int64_t{1} << 30;
// "symbols.txt" and each production file of a world folder.
constexpr std::int64_t FolderFile = std::int64_t{1} << 28;

}  // namespace WorldFileLimits
