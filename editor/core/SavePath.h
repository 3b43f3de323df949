#pragma once

#include <filesystem>

// The rules for the file a world is saved to, before anything is written.
namespace SavePath {

// The path with ".tsy" added when its file name has no extension of its own ("new1" becomes
// "new1.tsy"; "forest.tsy" and "forest.old" stay as they are).
std::filesystem::path WithWorldExtension(const std::filesystem::path& chosen);

// Whether an existing file may not be replaced: it is read-only (no write permission for
// anyone) or this user may not write it. A safe save replaces a file by renaming a new one
// over it, which the file's own permissions do not stop, so the editor must ask them itself.
// False for a path where no file is.
bool IsReadOnly(const std::filesystem::path& file);

}  // namespace SavePath
