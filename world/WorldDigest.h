#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

// A 64-bit FNV-1a digest of what a world is read from: a world file's bytes, or, for a folder,
// the relative path and bytes of every file in it, in path order. Two worlds with the same
// digest are, barring a one-in-2^64 accident, the same grammar; it is a check against mistakes,
// not against forgery. Throws GeneralException naming the path when something cannot be read.
std::uint64_t WorldDigest(const std::filesystem::path& path);

// The same for a folder some of whose files have been read already: `read` holds their bytes by
// absolute, lexically normal path, and they are not read again.
std::uint64_t WorldDigest(const std::filesystem::path& folder,
                          const std::map<std::filesystem::path, std::string>& read);

// The digest of a world file whose bytes have been read already: the same as WorldDigest of
// the file, without reading it again.
std::uint64_t WorldFileDigest(std::string_view bytes);

// The name a flight or camera path gives the world it was made in, beside its digest: the
// path's last element ("worlds/forest/" gives "forest"), or the path itself when it has none.
std::string WorldName(const std::string& path);
