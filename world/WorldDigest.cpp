/*
 * Hashes a world file or a world folder into one FNV-1a value, reading in blocks or taking bytes
 * the caller already has. A single file adds nothing but its contents, so hashing its bytes from
 * memory gives the same value. A folder feeds names, sizes and contents into one running digest in
 * sorted order. A small helper derives the name shown beside the digest.
 */
#include "world/WorldDigest.h"

#include "foundation/Exceptions.h"
#include "foundation/Fnv1a.h"
#include "foundation/RegularFile.h"
#include "world/WorldFileLimits.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t ReadBlock = 1 << 16;

// Adds the contents alone, without name or size. FNV-1a works byte by byte, so the block size does
// not affect the result. A failure to open is turned into the GeneralException callers expect.
void AddFile(Fnv1a& digest, const std::filesystem::path& path) {
    std::optional<RegularFile> file;
    try {
        file.emplace(path, WorldFileLimits::WorldFile, "world file");
    } catch (const RegularFile::OpenException& error) {
        throw GeneralException(error.Message());
    }
    std::array<char, ReadBlock> block;
    for (;;) {
        const ssize_t got = read(file->Descriptor(), block.data(), block.size());
        // A signal interrupted the call before it delivered any bytes, so it is simply repeated.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw GeneralException("Cannot read '" + path.string() +
                                   "' for its digest: " + std::strerror(errno));
        }
        if (got == 0) {
            return;
        }
        digest.Add(block.data(), static_cast<std::size_t>(got));
    }
}

}  // namespace

std::uint64_t WorldDigest(const std::filesystem::path& path) {
    return WorldDigest(path, {});
}

std::uint64_t WorldDigest(const std::filesystem::path& path,
                          const std::map<std::filesystem::path, std::string>& read) {
    Fnv1a digest;
    std::error_code error;
    // A path that does not exist is no directory either, and so goes to AddFile.
    if (!std::filesystem::is_directory(path, error)) {
        AddFile(digest, path);
        return digest.Value();
    }
    std::vector<std::filesystem::path> files;
    // By default the iterator does not descend into linked directories, but a link to a regular
    // file counts as a file.
    for (std::filesystem::recursive_directory_iterator entry(path, error), end;
         !error && entry != end; entry.increment(error)) {
        if (entry->is_regular_file(error)) {
            files.push_back(entry->path().lexically_relative(path));
        }
    }
    if (error) {
        throw GeneralException("Cannot list '" + path.string() + "' for its digest");
    }
    // Directories are listed in no fixed order, and the digest depends on the order of what is
    // added.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        // The key has to be built exactly as WorldFolder builds those of FilesRead, or the file is
        // read again.
        const auto known = read.find(std::filesystem::absolute(path / file).lexically_normal());
        // Each name and size ends with a terminator, so that no bytes can move unseen from one
        // file's name or contents to the next.
        digest.Add(file.generic_string());
        digest.Add("", 1);
        digest.Add(std::to_string(known != read.end()
                                      ? known->second.size()
                                      : std::filesystem::file_size(path / file, error)));
        digest.Add("", 1);
        if (known != read.end()) {
            digest.Add(known->second);
        } else {
            AddFile(digest, path / file);
        }
    }
    return digest.Value();
}

std::uint64_t WorldFileDigest(std::string_view bytes) {
    Fnv1a digest;
    digest.Add(bytes);
    return digest.Value();
}

std::string WorldName(const std::string& path) {
    std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
    // A trailing slash leaves an empty last element, so the parent is taken. For "/" the parent is
    // "/" again, the name stays empty and the path itself is returned.
    if (normal.filename().empty()) {
        normal = normal.parent_path();
    }
    const std::string name = normal.filename().string();
    return name.empty() ? path : name;
}
