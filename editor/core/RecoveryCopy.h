#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class ResourceManager;
class ToolWorldDefinition;

// The copy of a world with unsaved changes that the editor keeps in the user's state folder,
// so that a crash costs at most the last few seconds of work. Each world file has its own copy
// (named after the file and a digest of its whole path), and so has the untitled world. The
// copy is written safely, like a world file, and stores model paths relative to itself, so it
// reads back wherever the world file is.
class RecoveryCopy {
public:
    // How long after a change the copy is written: changes in quick succession are written
    // together, and never more than this is lost.
    static constexpr std::chrono::seconds writeDelay{5};

    // "$XDG_STATE_HOME/ostrevan", or "~/.local/state/ostrevan" without it (an empty or
    // relative XDG_STATE_HOME is ignored, as the convention says).
    static std::filesystem::path StateFolder();

    RecoveryCopy(std::filesystem::path folder, std::optional<std::filesystem::path> worldFile);

    const std::filesystem::path& Path() const { return path; }
    const std::optional<std::filesystem::path>& WorldFile() const { return worldFile; }
    bool Exists() const;
    // When the copy was last written, as local time "YYYY-MM-DD HH:MM:SS".
    std::string WrittenAt() const;

    // Creates the folder when needed; throws SafeFileWriter::WriteException when it cannot
    // write.
    void Write(const ToolWorldDefinition& world) const;
    // Reads the copy back as the world it saved, which saves to the original world file (none
    // for the untitled world). Throws WorldDefinition::LoadException for a damaged copy.
    std::unique_ptr<ToolWorldDefinition> Restore(ResourceManager* resources) const;
    // Removes the copy; a copy that is not there is fine.
    void Remove() const;
    // Moves a damaged copy out of the way, beside it with ".damaged" added (".damaged-2" and
    // on where that is taken), so that it is not offered again but is still there to look at;
    // returns where it went.
    std::filesystem::path SetAside() const;

private:
    std::optional<std::filesystem::path> worldFile;
    std::filesystem::path path;
};
