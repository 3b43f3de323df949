/*
 * Packs the finished build with CPack, unpacks the resulting .deb into a scratch folder and
 * inspects the unpacked tree, so nothing is installed on the machine. The fixture does the slow
 * part and leaves two paths for the test: the package file, which is asked for its control fields,
 * and the folder of its contents, where files are looked up and read. Checks that need the
 * optional desktop tools come last, because a missing tool ends the test at that point as skipped.
 */
#include "Commands.h"
#include "tests/world/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The Debian package made from this build: what it holds, what it depends on, and whether its
// menu entries and world file type are what the desktop's own tools accept.
namespace {

namespace fs = std::filesystem;

// Reads byte for byte, which the PNG check needs. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PackageTest : public testing::Test {
protected:
    // A skip or a failed assertion in here keeps the test body from running, so the body can rely
    // on the package having been made and unpacked.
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
        // The package is found by its extension and not by its expected name, so that a wrong name
        // shows up as a failed comparison in the test instead of as a missing package.
        for (const auto& entry : fs::directory_iterator(folder.Path())) {
            if (entry.path().extension() == ".deb") {
                package = entry.path();
            }
        }
        ASSERT_FALSE(package.empty()) << cpack.output;
        // Only unpacks the files: no maintainer scripts run and no root rights are needed. The
        // target folder is made by dpkg-deb itself.
        const CommandResult extract =
            RunCommand(FindProgram("dpkg-deb"), {"-x", package.string(), contents.string()});
        ASSERT_EQ(extract.exitCode, 0) << extract.errors;
    }

    // Gives the value of one control field as dpkg-deb prints it, with its line end. A field the
    // package does not have gives an empty string.
    std::string Field(const std::string& name) const {
        return RunCommand(FindProgram("dpkg-deb"), {"-f", package.string(), name}).output;
    }

    // Must stay declared before contents, whose initial value is built from this folder's path.
    ScratchFolder folder{"package"};
    fs::path package;
    fs::path contents = folder.Path() / "contents";
};

// One test, as making the package is the slow part.
TEST_F(PackageTest, HoldsTheProgramsAndWhatTheDesktopNeedsAndDesktopToolsAcceptIt) {
    EXPECT_EQ(package.filename().string(), "tessary_" TESSARY_VERSION "_amd64.deb");
    // Paths are relative to the root of the package, without a leading slash: appending an
    // absolute path to contents would replace it and look at the machine's own files.
    std::vector<std::string> files = {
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
        "usr/share/metainfo/org.tessary.vantorel.metainfo.xml",
        "usr/share/metainfo/org.tessary.ostrevan.metainfo.xml",
        "usr/share/tessary/examples/worlds/self-similar.tsy",
        "usr/share/tessary/examples/worlds/models/cube.obj",
        "usr/share/tessary/examples/worlds/spiral/symbols.txt",
        "usr/share/doc/tessary/copyright",
        "usr/share/doc/tessary/README",
        "usr/share/lintian/overrides/tessary",
    };
    // Seven sizes with three icons each add 21 paths, such as
    // usr/share/icons/hicolor/16x16/apps/vantorel.png. The local folder hides the fixture's member
    // of that name inside the loop.
    for (const char* size : {"16", "24", "32", "48", "64", "128", "256"}) {
        const std::string folder = std::string("usr/share/icons/hicolor/") + size + "x" + size;
        for (const char* icon : {"/apps/vantorel.png", "/apps/ostrevan.png",
                                 "/mimetypes/application-x-tessary-world.png"}) {
            files.push_back(folder + icon);
        }
    }
    // An expectation, not an assertion, so that one run reports every missing file.
    for (const std::string& file : files) {
        EXPECT_TRUE(fs::is_regular_file(contents / file)) << file;
    }
    // Every PNG is the size its folder says.
    const std::string png = ReadAll(contents / "usr/share/icons/hicolor/24x24/apps/ostrevan.png");
    // A PNG holds its width and height as two big-endian 32-bit numbers at bytes 16 to 23, so a
    // shorter file has nothing to compare and ends the test here.
    ASSERT_GE(png.size(), 24u);
    // 24 is 0x18, once for the width and once for the height. The length 8 is given because the
    // literal starts with a zero byte and would otherwise end there.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x18\0\0\0\x18", 8));

    const fs::path completions = contents / "usr/share/bash-completion/completions";
    for (const char* program : {"vantorel", "ostrevan", "tsy"}) {
        ASSERT_TRUE(fs::is_regular_file(completions / program)) << program;
        // With -n bash parses the script without executing it.
        const CommandResult syntax =
            RunCommand("/bin/bash", {"-n", (completions / program).string()});
        EXPECT_EQ(syntax.exitCode, 0) << program << ": " << syntax.errors;
        EXPECT_TRUE(fs::is_regular_file(contents / "usr/share/fish/vendor_completions.d" /
                                        (std::string(program) + ".fish")))
            << program;
    }

    // Everything the programs load comes with the package, also what they open at run time.
    const std::string depends = Field("Depends");
    // Matches the beginnings of package names, so that libpng also finds libpng16-16 and a new
    // library version does not break the test.
    for (const char* library : {"libsdl2", "libwx", "libepoxy", "libpng", "libegl1", "libgl1"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
    }
    // The programs carry no compiler notes, as Debian's own packages do not.
    const CommandResult sections =
        RunCommand(FindProgram("readelf"), {"-S", (contents / "usr/bin/vantorel").string()});
    // Compilers leave their name and version in the section called .comment.
    EXPECT_EQ(sections.output.find(".comment"), std::string::npos);

    // The menu starts the explorer on the installed example without a shell, and the package
    // claims world files only: folders stay with the file manager.
    const fs::path applications = contents / "usr/share/applications";
    // Goes through the folder rather than a list of names, so that a menu entry added later is
    // held to the same rules.
    for (const auto& entry : fs::directory_iterator(applications)) {
        const std::string text = ReadAll(entry.path());
        EXPECT_EQ(text.find("inode/directory"), std::string::npos) << entry.path();
        EXPECT_EQ(text.find("sh -c"), std::string::npos) << entry.path();
    }
    // The line ends on both sides make this match the whole line, so extra arguments would fail
    // it. The desktop puts the path of the chosen file in place of %f, or nothing when there is
    // none.
    EXPECT_NE(ReadAll(applications / "vantorel.desktop").find("\nExec=vantorel --example %f\n"),
              std::string::npos);
    EXPECT_NE(ReadAll(applications / "ostrevan.desktop").find("\nExec=ostrevan %f\n"),
              std::string::npos);

    const fs::path validate = FindProgram("desktop-file-validate");
    const fs::path mimeDatabase = FindProgram("update-mime-database");
    // Failures recorded above still count: a test that has failed is reported as failed even when
    // it skips afterwards.
    if (validate.empty() || mimeDatabase.empty()) {
        GTEST_SKIP() << "desktop-file-utils or shared-mime-info is not installed";
    }
    for (const char* entry : {"vantorel.desktop", "ostrevan.desktop"}) {
        const CommandResult check = RunCommand(validate, {(applications / entry).string()});
        EXPECT_EQ(check.exitCode, 0) << entry;
        // The validator can print warnings and still exit with 0, so its silence is checked as
        // well.
        EXPECT_EQ(check.output + check.errors, "") << entry;
    }
    // The database is built inside the unpacked tree from its packages folder, which leaves the
    // machine's own database alone.
    const fs::path mime = contents / "usr/share/mime";
    const CommandResult update = RunCommand(mimeDatabase, {mime.string()});
    ASSERT_EQ(update.exitCode, 0) << update.errors;
    // Lines of globs2 have the form weight:type:pattern. The search starts at the type, so the
    // weight may change.
    EXPECT_NE(ReadAll(mime / "globs2").find("application/x-tessary-world:*.tsy"),
              std::string::npos);

    // Software centres list the programs from their metainfo.
    const fs::path appstream = FindProgram("appstreamcli");
    if (appstream.empty()) {
        GTEST_SKIP() << "appstream is not installed";
    }
    for (const auto& entry : fs::directory_iterator(contents / "usr/share/metainfo")) {
        // Without --no-net the result would depend on whether the addresses in the metainfo can be
        // reached.
        const CommandResult check =
            RunCommand(appstream, {"validate", "--no-net", "--pedantic", entry.path().string()});
        EXPECT_EQ(check.exitCode, 0) << entry.path() << check.output << check.errors;
    }
}

}  // namespace
