/*
 * Takes a file's stamp by asking for its size and write time and then digesting its content; a
 * failure to query or open it gives no stamp.
 */
#include "editor/core/FileStamp.h"

#include "foundation/Fnv1a.h"

#include <array>
#include <fstream>
#include <system_error>

std::optional<FileStamp> FileStamp::Of(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(file, error);
    if (error) {
        return std::nullopt;
    }
    stamp.written = std::filesystem::last_write_time(file, error);
    if (error) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    Fnv1a digest;
    std::array<char, 65536> block;
    // The last, short block makes read fail but still has a count: 70000 bytes arrive as 65536,
    // then 4464.
    while (in.read(block.data(), block.size()) || in.gcount() > 0) {
        digest.Add(block.data(), static_cast<std::size_t>(in.gcount()));
    }
    stamp.digest = digest.Value();
    return stamp;
}
