/*
 * These tests read files through a size-limited reader and check both the bytes returned and the
 * reason given for each refusal. The fixture supplies a scratch folder and a helper that fills
 * files in it.
 */
#include "foundation/RegularFile.h"
#include "tests/world/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class RegularFileTest : public testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path file = scratch.Path() / name;
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is returned.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    ScratchFolder scratch{"tessary-regular-file"};
};

TEST_F(RegularFileTest, ReadsARegularFileWhole) {
    // The explicit length keeps the zero byte inside the string; without it the text would end
    // after "a".
    const std::string bytes = std::string("a\0b", 3) + std::string(100000, 'x');
    EXPECT_EQ(RegularFile::Read(Write("f.bin", bytes), 200000, "test file"), bytes);
    EXPECT_EQ(RegularFile::Read(Write("empty", ""), 0, "test file"), "");
}

// None of these may block or be read without end; each is refused with what it is.
TEST_F(RegularFileTest, RefusesWhatIsNotARegularFileOrIsTooLarge) {
    const fs::path pipe = scratch.Path() / "pipe";
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path large = Write("large", std::string(101, 'x'));
    const struct {
        fs::path path;
        std::string reason;
    } cases[] = {
        {scratch.Path() / "absent", "No such file or directory"},
        {scratch.Path(), "it is a folder, not a regular file"},
        {pipe, "it is a named pipe, not a regular file"},
        {"/dev/zero", "it is a device, not a regular file"},
        {large, "its 101 bytes are more than the 100 a test file may have"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            RegularFile::Read(c.path, 100, "test file");
            // Reached only if the read succeeded. The failure is not fatal, so the remaining cases
            // still run.
            ADD_FAILURE() << "read";
        } catch (const RegularFile::OpenException& error) {
            EXPECT_EQ(error.Reason(), c.reason);
            EXPECT_EQ(error.Message(),
                      "Cannot read the test file '" + c.path.string() + "': " + c.reason);
        }
    }
}

}  // namespace
