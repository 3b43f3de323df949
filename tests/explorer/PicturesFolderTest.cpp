#include "explorer/PicturesFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(PicturesFolderTest, TheUserDirsFileIsReadAsTheDesktopWritesIt) {
    const struct {
        std::string text;
        std::optional<std::filesystem::path> folder;
    } cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n",
         "/home/ana/Pictures"},
        {"XDG_PICTURES_DIR=\"/srv/photos\"\n", "/srv/photos"},
        {"  XDG_PICTURES_DIR = \"$HOME/My \\\"Best\\\" Pictures\"\n",
         "/home/ana/My \"Best\" Pictures"},
        // The last line wins, as when the shell reads the file.
        {"XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ana/Bilder"},
        // The home folder itself turns the user folder off; a relative path is not taken.
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=\"Pictures\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=\"$HOMEPictures\"\n", std::nullopt},
        // Damaged lines and other keys name nothing.
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\n", std::nullopt},
        {"XDG_PICTURES_DIR=$HOME/Pictures\n", std::nullopt},
        {"XDG_PICTURES_DIRS=\"/srv\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        std::istringstream text(c.text);
        EXPECT_EQ(PicturesFolderIn(text, "/home/ana"), c.folder) << c.text;
    }
}

}  // namespace
