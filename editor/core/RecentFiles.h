#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

// The worlds opened or saved last, newest first, kept in a file of the user's state folder
// ("recent-files", one path a line) so that File > Open Recent lists them in the next session
// too. The file is read once and written after every change; one that cannot be read or
// written leaves the list as it is in memory.
class RecentFiles {
public:
    static constexpr std::size_t capacity = 10;
    static constexpr const char* fileName = "recent-files";

    explicit RecentFiles(std::filesystem::path stateFolder);

    const std::vector<std::filesystem::path>& Paths() const { return paths; }
    // Puts the path first, once; the oldest beyond the capacity goes.
    void Add(const std::filesystem::path& world);
    // For a world that can no longer be opened.
    void Remove(const std::filesystem::path& world);

private:
    void Write() const;

    std::filesystem::path file;
    std::vector<std::filesystem::path> paths;
};
