#pragma once

#include <cstdint>
#include <filesystem>

// A 64-bit FNV-1a digest of what a world is read from: a world file's bytes, or, for a folder,
// the relative path and bytes of every file in it, in path order. Two worlds with the same
// digest are, barring a one-in-2^64 accident, the same grammar; it is a check against mistakes,
// not against forgery. Throws GeneralException naming the path when something cannot be read.
std::uint64_t WorldDigest(const std::filesystem::path& path);
