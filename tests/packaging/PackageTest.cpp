/*
 * Makes the Debian package with CPack in a scratch folder, unpacks it there without installing it,
 * and checks the result. The fixture's SetUp does the packaging and leaves the path of the package
 * and its unpacked tree for the test to read. The file list and dependencies are checked first, as
 * they need only the dpkg tools; the desktop entry and MIME checks come last because their tools
 * may be absent.
 */
#include "Commands.h"
#include "tests/world/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

// The Debian package made from this build: what it holds, what it depends on, and whether its
// menu entries and world file type are what the desktop's own tools accept.
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PackageTest : public testing::Test {
protected:
    // A skip or a failed assertion in here keeps the test body from running, so the body can rely
    // on a package that was made and unpacked.
    void SetUp() override {
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps"}) {
            if (FindProgram(tool).empty()) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        const CommandResult cpack = RunCommand(
            CPACK_PROGRAM,
            {"--config", TESSARY_BINARY_DIR "/CPackConfig.cmake", "-B", folder.Path().string()},
            600.0);
        ASSERT_EQ(cpack.exitCode, 0) << cpack.output << cpack.errors;
        // The package is found by its extension, so a wrong file name is reported by the test's
        // own check of the name and not as a missing package.
        for (const auto& entry : fs::directory_iterator(folder.Path())) {
            if (entry.path().extension() == ".deb") {
                package = entry.path();
            }
        }
        ASSERT_FALSE(package.empty()) << cpack.output;
        const CommandResult extract =
            RunCommand(FindProgram("dpkg-deb"), {"-x", package.string(), contents.string()});
        ASSERT_EQ(extract.exitCode, 0) << extract.errors;
    }

    std::string Field(const std::string& name) const {
        return RunCommand(FindProgram("dpkg-deb"), {"-f", package.string(), name}).output;
    }

    ScratchFolder folder{"package"};
    fs::path package;
    // Its initialiser reads folder, so it must stay declared after it.
    fs::path contents = folder.Path() / "contents";
};

// One test, as making the package is the slow part.
TEST_F(PackageTest, HoldsTheProgramsAndWhatTheDesktopNeedsAndDesktopToolsAcceptIt) {
    EXPECT_EQ(package.filename().string(), "tessary_" TESSARY_VERSION "_amd64.deb");
    const char* files[] = {
        "usr/bin/vantorel",
        "usr/bin/ostrevan",
        "usr/bin/tsy",
        "usr/share/man/man1/vantorel.1.gz",
        "usr/share/man/man1/ostrevan.1.gz",
        "usr/share/man/man1/tsy.1.gz",
        "usr/share/applications/vantorel.desktop",
        "usr/share/applications/ostrevan.desktop",
        "usr/share/mime/packages/tessary-world.xml",
        "usr/share/icons/hicolor/scalable/apps/vantorel.svg",
        "usr/share/icons/hicolor/scalable/apps/ostrevan.svg",
        "usr/share/icons/hicolor/scalable/mimetypes/application-x-tessary-world.svg",
        "usr/share/tessary/examples/worlds/self-similar.tsy",
        "usr/share/tessary/examples/worlds/models/cube.obj",
        "usr/share/tessary/examples/worlds/spiral/symbols.txt",
        "usr/share/doc/tessary/copyright",
    };
    for (const char* file : files) {
        EXPECT_TRUE(fs::is_regular_file(contents / file)) << file;
    }
    const std::string depends = Field("Depends");
    // These are prefixes of package names: libsdl2 also matches a name such as libsdl2-2.0-0, so a
    // library's version suffix does not matter.
    for (const char* library : {"libsdl2", "libwx", "libepoxy", "libpng"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
    }
    // Started from the menu without a world, the explorer flies through the installed example.
    EXPECT_NE(ReadAll(contents / "usr/share/applications/vantorel.desktop")
                  .find("/usr/share/tessary/examples/worlds/self-similar.tsy"),
              std::string::npos);

    const fs::path validate = FindProgram("desktop-file-validate");
    const fs::path mimeDatabase = FindProgram("update-mime-database");
    // The checks above have run by now, and a failure among them still fails the test despite the
    // skip.
    if (validate.empty() || mimeDatabase.empty()) {
        GTEST_SKIP() << "desktop-file-utils or shared-mime-info is not installed";
    }
    for (const char* entry : {"vantorel.desktop", "ostrevan.desktop"}) {
        const CommandResult check =
            RunCommand(validate, {(contents / "usr/share/applications" / entry).string()});
        EXPECT_EQ(check.exitCode, 0) << entry;
        // The validator can print warnings and still exit with 0, so its output must be empty as
        // well.
        EXPECT_EQ(check.output + check.errors, "") << entry;
    }
    const fs::path mime = contents / "usr/share/mime";
    // Writes globs2 into the unpacked tree from the XML under packages, so it has to run before
    // the file is read and leaves the system's own database alone.
    const CommandResult update = RunCommand(mimeDatabase, {mime.string()});
    ASSERT_EQ(update.exitCode, 0) << update.errors;
    // A globs2 line starts with a weight, as in 50:type:glob; searching from the type onwards
    // leaves the weight open.
    EXPECT_NE(ReadAll(mime / "globs2").find("application/x-tessary-world:*.tsy"),
              std::string::npos);
}

}  // namespace
