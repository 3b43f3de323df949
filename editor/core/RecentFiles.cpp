#include "editor/core/RecentFiles.h"

#include "foundation/SafeFileWriter.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>

RecentFiles::RecentFiles(std::filesystem::path stateFolder)
    : file(std::move(stateFolder) / fileName) {
    std::ifstream in(file);
    std::string line;
    // Only absolute paths, each once: a damaged file yields what is usable in it.
    while (paths.size() < capacity && std::getline(in, line)) {
        const std::filesystem::path path(line);
        if (path.is_absolute() && std::find(paths.begin(), paths.end(), path) == paths.end()) {
            paths.push_back(path);
        }
    }
}

void RecentFiles::Add(const std::filesystem::path& world) {
    const std::filesystem::path path = std::filesystem::absolute(world).lexically_normal();
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
    paths.insert(paths.begin(), path);
    if (paths.size() > capacity) {
        paths.resize(capacity);
    }
    Write();
}

void RecentFiles::Remove(const std::filesystem::path& world) {
    const auto before = paths.size();
    paths.erase(std::remove(paths.begin(), paths.end(), world), paths.end());
    if (paths.size() != before) {
        Write();
    }
}

void RecentFiles::Write() const {
    std::string text;
    for (const std::filesystem::path& path : paths) {
        // A name with a line break cannot be kept in this form; it stays for this session only.
        if (path.string().find('\n') == std::string::npos) {
            text += path.string() + "\n";
        }
    }
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    try {
        SafeFileWriter::Write(file, text);
    } catch (const SafeFileWriter::WriteException&) {
        // The list is a convenience: the work itself is not at stake.
    }
}
