#pragma once

#include <filesystem>
#include <istream>
#include <optional>

// Where a user's pictures go, as the desktop's user folders name it: XDG_PICTURES_DIR in
// user-dirs.dirs of $XDG_CONFIG_HOME (or ~/.config) where that folder exists, otherwise the
// home folder ($HOME, or the account's), otherwise the current folder.
std::filesystem::path PicturesFolder();

// The pictures folder a user-dirs.dirs text names, "$HOME/..." taken under `home`; none when it
// names none, names one neither absolute nor under $HOME, or names the home folder itself
// (which is how the desktop turns a user folder off).
std::optional<std::filesystem::path> PicturesFolderIn(std::istream& userDirs,
                                                      const std::filesystem::path& home);
