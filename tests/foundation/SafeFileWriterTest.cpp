/*
 * Each test writes through SafeFileWriter into a scratch folder of its own and then looks at the
 * disk with plain standard calls, so the writer is judged by what it leaves behind. Read, Entries
 * and Permissions supply the bytes, the names and the mode of what is there. Listing the folder is
 * how a forgotten temporary file would show up.
 */
#include "foundation/SafeFileWriter.h"
#include "tests/foundation/SmallFileSystem.h"
#include "tests/world/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

fs::perms Permissions(const fs::path& file) {
    return fs::status(file).permissions();
}

class SafeFileWriterTest : public testing::Test {
protected:
    ScratchFolder scratch{"tessary-safe-write"};
    // Initialised from scratch, so it must stay declared after it: members are set up in
    // declaration order.
    const fs::path& folder = scratch.Path();
};

TEST_F(SafeFileWriterTest, ReplacesTheFileAndKeepsItsPermissionsWithNothingLeftBeside) {
    const fs::path file = folder / "world.tsy";
    SafeFileWriter::Write(file, "first");
    EXPECT_EQ(Read(file), "first");
    // umask can only be read by setting it, so the second call puts the old mask straight back.
    // With a mask of 022 a new file is expected to have mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(static_cast<mode_t>(Permissions(file)), 0666 & ~mask);

    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    SafeFileWriter::Write(file, "second, longer");
    EXPECT_EQ(Read(file), "second, longer");
    EXPECT_EQ(Permissions(file),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"world.tsy"});
}

TEST_F(SafeFileWriterTest, ALinkKeepsPointingAtTheReplacedFile) {
    const fs::path file = folder / "real.tsy";
    const fs::path link = folder / "link.tsy";
    SafeFileWriter::Write(file, "old");
    fs::create_symlink(file, link);
    SafeFileWriter::Write(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(file), "new");
}

TEST_F(SafeFileWriterTest, AMissingFolderIsReportedWithThePath) {
    try {
        SafeFileWriter::Write(folder / "missing" / "world.tsy", "bytes");
        FAIL() << "no exception";
    } catch (const SafeFileWriter::WriteException& error) {
        EXPECT_NE(error.Message().find("missing/world.tsy"), std::string::npos) << error.what();
    }
}

TEST_F(SafeFileWriterTest, AFullDiskLeavesThePreviousFileWholeAndNoTemporary) {
    // The size lies between the two writes: 10000 bytes fit into 65536, 1000000 do not. As a
    // local, the mount is gone before the fixture's scratch folder is destroyed.
    SmallFileSystem disk(folder, 64 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    const fs::path file = folder / "world.tsy";
    const std::string previous(10000, 'p');
    SafeFileWriter::Write(file, previous);
    EXPECT_THROW(SafeFileWriter::Write(file, std::string(1000000, 'n')),
                 SafeFileWriter::WriteException);
    EXPECT_EQ(Read(file), previous);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"world.tsy"});
}

}  // namespace
