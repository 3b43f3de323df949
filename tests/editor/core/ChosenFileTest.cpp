/*
 * Checks that joining a folder and a name puts one slash between them, adds none when the folder
 * is empty or already ends in one, and leaves backslashes and a drive-like colon as they are.
 */
#include "editor/core/ChosenFile.h"

#include <gtest/gtest.h>

namespace {

TEST(ChosenFileTest, FolderAndNameJoinWithOneSlashAndNothingElseChanges) {
    const struct {
        const char* folder;
        const char* name;
        const char* path;
    } cases[] = {
        {"/worlds/models", "cube.obj", "/worlds/models/cube.obj"},
        {"/", "cube.obj", "/cube.obj"},
        {"/worlds/", "cube.obj", "/worlds/cube.obj"},
        {"/worlds\\models", "a\\b.obj", "/worlds\\models/a\\b.obj"},
        {"/mnt/c:", "cube.obj", "/mnt/c:/cube.obj"},
        {"", "cube.obj", "cube.obj"},
    };
    for (const auto& [folder, name, path] : cases) {
        EXPECT_EQ(ChosenFile(folder, name).string(), path) << folder << " + " << name;
    }
}

}  // namespace
