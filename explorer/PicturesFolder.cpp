/*
 * Finds the folder for a user's pictures by trying the desktop's setting, then the home folder,
 * then the current one. PicturesFolder opens the settings and passes the stream to
 * PicturesFolderIn, which has QuotedValue undo the quoting of each matching line; whether the
 * folder exists is checked only afterwards. Missing settings need no case of their own, as a
 * stream that did not open yields no lines.
 */
#include "explorer/PicturesFolder.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view picturesKey = "XDG_PICTURES_DIR";
constexpr std::string_view homeVariable = "$HOME";

// The value of a `KEY="value"` line in the shell quoting the desktop writes: backslash escapes
// inside double quotes. None where the line is not of that form.
std::optional<std::string> QuotedValue(std::string_view rest) {
    const std::size_t equals = rest.find_first_not_of(" \t");
    // This also refuses longer keys: XDG_PICTURES_DIR_OLD leaves "_OLD=...", which does not begin
    // with '='.
    if (equals == std::string_view::npos || rest[equals] != '=') {
        return std::nullopt;
    }
    rest.remove_prefix(equals + 1);
    const std::size_t quote = rest.find_first_not_of(" \t");
    if (quote == std::string_view::npos || rest[quote] != '"') {
        return std::nullopt;
    }
    std::string value;
    for (std::size_t i = quote + 1; i < rest.size(); ++i) {
        if (rest[i] == '"') {
            return value;
        }
        // The backslash is dropped and the next character taken as it is, so an escaped quote does
        // not end the value.
        if (rest[i] == '\\' && i + 1 < rest.size()) {
            ++i;
        }
        value += rest[i];
    }
    return std::nullopt;
}

fs::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return home;
    }
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir) {
        return account->pw_dir;
    }
    return {};
}

bool IsFolder(const fs::path& path) {
    std::error_code error;
    // With an error_code, a path that cannot be examined counts as no folder instead of throwing.
    return !path.empty() && fs::is_directory(path, error);
}

}  // namespace

std::optional<fs::path> PicturesFolderIn(std::istream& userDirs, const fs::path& home) {
    std::optional<fs::path> found;
    for (std::string line; std::getline(userDirs, line);) {
        std::string_view text(line);
        // On a blank line the search gives npos, which min cuts to the line's length, as
        // remove_prefix must not go past the end.
        text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
        if (text.substr(0, picturesKey.size()) != picturesKey) {
            continue;
        }
        const std::optional<std::string> value = QuotedValue(text.substr(picturesKey.size()));
        if (!value) {
            continue;
        }
        // The last line that names the folder wins, as when the shell reads the file.
        if (value->rfind(homeVariable, 0) == 0) {
            const std::string below = value->substr(homeVariable.size());
            if (below.empty() || below == "/") {
                found.reset();
            } else if (below[0] == '/') {
                // The slash is dropped because `/` with an absolute right-hand side would discard
                // `home`.
                found = home / below.substr(1);
            }
        } else if (!value->empty() && (*value)[0] == '/') {
            found = fs::path(*value);
        }
    }
    return found;
}

fs::path PicturesFolder() {
    const fs::path home = HomeFolder();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const fs::path config =
        configHome && configHome[0] == '/' ? fs::path(configHome) : home / ".config";
    std::ifstream userDirs(config / "user-dirs.dirs");
    if (const std::optional<fs::path> pictures = PicturesFolderIn(userDirs, home);
        pictures && IsFolder(*pictures)) {
        return *pictures;
    }
    return IsFolder(home) ? home : fs::path(".");
}
