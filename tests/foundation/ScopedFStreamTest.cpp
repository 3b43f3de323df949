/*
 * These tests open streams through a wrapper that throws from its constructor when the file can't
 * be opened, and otherwise hands out the open stream.
 */
#include "foundation/ScopedFStream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

TEST(ScopedFStreamTest, MissingFileThrowsWithExactMessage) {
    const std::string path = "/nonexistent/world.tsy";
    try {
        ScopedFStream<std::ifstream> stream(path);
        FAIL() << "opened a missing file";
    } catch (const ScopedFStream<std::ifstream>::IOException& e) {
        EXPECT_STREQ(e.what(), "Error opening file /nonexistent/world.tsy.\n");
    }
}

TEST(ScopedFStreamTest, OpensAndReadsExistingFile) {
    // The process id keeps test processes running at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("scoped-fstream-test-" + std::to_string(getpid()) + ".txt");
    // The temporary stream closes here, so the text is on file before it is read.
    std::ofstream(path) << "42";
    ScopedFStream<std::ifstream> stream(path.string());
    int value = 0;
    stream.Get() >> value;
    EXPECT_EQ(value, 42);
    std::filesystem::remove(path);
}
