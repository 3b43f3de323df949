/*
 * Checks what is decided about a file before saving to it: the name it gets, whether it may be
 * written, and whether its contents have changed since they were last seen. The file tests work on
 * small files in a scratch folder and rewrite them in place.
 */
#include "editor/core/FileStamp.h"
#include "editor/core/SavePath.h"
#include "tests/world/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(SavePathTest, OnlyANameWithoutExtensionGetsTheWorldExtension) {
    // A dot counts only inside the last component and not at its start: the one in v1.2 belongs to
    // a folder, and .hidden is all name, so both still get .tsy.
    const struct {
        const char* chosen;
        const char* expected;
    } cases[] = {
        {"/w/new1", "/w/new1.tsy"},         {"/w/forest.tsy", "/w/forest.tsy"},
        {"/w/forest.old", "/w/forest.old"}, {"/w/v1.2/forest", "/w/v1.2/forest.tsy"},
        {"/w/.hidden", "/w/.hidden.tsy"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(SavePath::WithWorldExtension(test.chosen), fs::path(test.expected))
            << test.chosen;
    }
}

class SaveFileTest : public testing::Test {
protected:
    fs::path Write(const char* name, const char* bytes) {
        const fs::path file = scratch.Path() / name;
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before its path is returned. An existing file is replaced.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    ScratchFolder scratch{"tessary-save-path"};
};

TEST_F(SaveFileTest, AFileWithoutWritePermissionIsReadOnlyEvenForTheSuperuser) {
    const fs::path file = Write("world.tsy", "x");
    EXPECT_FALSE(SavePath::IsReadOnly(file));
    // The superuser could still write here, so the answer has to come from the permission bits and
    // not from a trial.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(SavePath::IsReadOnly(file));
    EXPECT_FALSE(SavePath::IsReadOnly(scratch.Path() / "missing.tsy"));
}

TEST_F(SaveFileTest, AStampChangesWithTheBytesEvenAtTheSameSizeAndTime) {
    const fs::path file = Write("world.tsy", "abcd");
    const auto before = FileStamp::Of(file);
    ASSERT_TRUE(before);
    EXPECT_EQ(FileStamp::Of(file), before);

    Write("world.tsy", "abce");
    // With four bytes again and the old time put back, the contents are what must tell the two
    // stamps apart.
    fs::last_write_time(file, before->written);
    const auto after = FileStamp::Of(file);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->size, before->size);
    EXPECT_NE(after, before);

    EXPECT_EQ(FileStamp::Of(scratch.Path() / "missing.tsy"), std::nullopt);
    EXPECT_EQ(FileStamp::Of(scratch.Path()), std::nullopt) << "a folder has no stamp";
}

}  // namespace
