#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// What a file was when the editor last read or wrote it: its size, the time it was written and
// a digest of its bytes. Another program's save changes at least one of them, even within the
// file system's time resolution, so a save can tell that it would replace work it never saw.
struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    std::uint64_t digest = 0;

    // The stamp of the file as it is now; nothing for a path that is not a readable regular
    // file.
    static std::optional<FileStamp> Of(const std::filesystem::path& file);

    bool operator==(const FileStamp&) const = default;
};
