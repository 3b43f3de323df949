/*
 * Checks that the digest of a world depends on content: for a single world file on its bytes
 * alone, for a folder also on the names of the files in it. The tests write small files into a
 * scratch folder, take a digest, change one thing and compare. Bytes that were read earlier can be
 * passed in to stand for what is on disk.
 */
#include "world/WorldDigest.h"

#include "foundation/Exceptions.h"
#include "tests/world/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a digest is taken.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(WorldDigestTest, DigestFollowsTheBytesNotTheFileName) {
    const ScratchFolder scratch("tessary-world-digest");
    const fs::path& folder = scratch.Path();
    // The length is given because the bytes contain zeros: a plain literal would end at the first
    // one, and a.tsy and c.tsy would both hold the single byte 1.
    Write(folder / "a.tsy", std::string("\x01\0\0\0", 4));
    Write(folder / "b.tsy", std::string("\x01\0\0\0", 4));
    Write(folder / "c.tsy", std::string("\x01\0\0\x01", 4));
    EXPECT_EQ(WorldDigest(folder / "a.tsy"), WorldDigest(folder / "b.tsy"));
    EXPECT_NE(WorldDigest(folder / "a.tsy"), WorldDigest(folder / "c.tsy"));
    EXPECT_THROW(WorldDigest(folder / "missing.tsy"), GeneralException);
}

TEST(WorldDigestTest, FolderDigestCoversEveryFileNameAndContent) {
    const ScratchFolder scratch("tessary-world-digest");
    const fs::path& folder = scratch.Path();
    Write(folder / "symbols.txt", "A\n");
    Write(folder / "models" / "a.obj", "o a\n");
    const std::uint64_t before = WorldDigest(folder);
    EXPECT_EQ(WorldDigest(folder), before);

    Write(folder / "models" / "a.obj", "o b\n");
    const std::uint64_t changed = WorldDigest(folder);
    EXPECT_NE(changed, before);

    // The bytes stay the same here, so just the name can change the digest.
    fs::rename(folder / "models" / "a.obj", folder / "models" / "b.obj");
    EXPECT_NE(WorldDigest(folder), changed);
}

// Files read already count with the bytes that were read, whatever the disk holds since; a
// world file's digest from its bytes is the digest of the file.
TEST(WorldDigestTest, FilesReadAlreadyCountWithTheBytesRead) {
    const ScratchFolder scratch("tessary-world-digest");
    const fs::path& folder = scratch.Path();
    Write(folder / "symbols.txt", "A\n");
    Write(folder / "models" / "a.obj", "o a\n");
    const std::uint64_t before = WorldDigest(folder);
    Write(folder / "symbols.txt", "A changed\n");
    // The key is the absolute, normalised path, while the folder is passed as it is.
    const std::map<fs::path, std::string> read{
        {fs::absolute(folder / "symbols.txt").lexically_normal(), "A\n"}};
    EXPECT_EQ(WorldDigest(folder, read), before);
    EXPECT_NE(WorldDigest(folder), before);

    const std::string worldFile("\x01\0\0\0", 4);
    Write(folder / "a.tsy", worldFile);
    EXPECT_EQ(WorldFileDigest(worldFile), WorldDigest(folder / "a.tsy"));
}

}  // namespace
