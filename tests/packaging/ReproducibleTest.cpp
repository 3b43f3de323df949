#include "Commands.h"
#include "tests/support/SourceFolders.h"
#include "tests/world/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// Two clones of the commit the checkout is at, made in two folders at two moments and each
// packaged by scripts/package as a user does it, give the same bytes: nothing of where or when
// a package was built gets into it. (Changes not yet committed are not in the clones.)
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a command prints, run with this process's own environment.
std::string OutputOf(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        for (std::size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            output.append(buffer, read);
        }
        pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

fs::path PackageIn(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".deb") {
            return entry.path();
        }
    }
    return {};
}

TEST(ReproduciblePackageTest, TwoClonesOfOneCommitPackageToTheSameBytes) {
    for (const char* tool : {"dpkg-deb", "git"}) {
        if (FindProgram(tool).empty()) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    if (!fs::exists(SourceFolder() / ".git")) {
        GTEST_SKIP() << "the sources are not a git checkout";
    }
    // The programs run with a home of their own; the compiler cache stays the user's, so that
    // the clones build from it as a second checkout does.
    if (!std::getenv("CCACHE_DIR") && !FindProgram("ccache").empty()) {
        setenv("CCACHE_DIR", OutputOf("ccache --get-config cache_dir").c_str(), 1);
    }
    ScratchFolder folder{"reproducible"};
    const fs::path clones[] = {folder.Path() / "first", folder.Path() / "second" / "clone"};
    for (const fs::path& clone : clones) {
        const CommandResult made = RunCommand(
            FindProgram("git"), {"clone", "--quiet", SourceFolder().string(), clone.string()});
        ASSERT_EQ(made.exitCode, 0) << made.errors;
    }
    // One after the other: the second build takes the first one's objects from the cache, as a
    // later build of the same commit does, and its files are made at a later time.
    for (const fs::path& clone : clones) {
        const CommandResult packaged =
            RunCommand((clone / "scripts" / "package").string(), {}, 840.0);
        ASSERT_EQ(packaged.exitCode, 0) << clone << packaged.output << packaged.errors;
    }

    const fs::path packages[] = {PackageIn(clones[0] / "build"), PackageIn(clones[1] / "build")};
    ASSERT_FALSE(packages[0].empty());
    ASSERT_FALSE(packages[1].empty());
    EXPECT_EQ(packages[0].filename(), packages[1].filename());
    const std::string bytes = ReadAll(packages[0]);
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes == ReadAll(packages[1]))
        << packages[0] << " and " << packages[1] << " differ";
}

}  // namespace
