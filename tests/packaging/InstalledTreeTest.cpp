#include "Commands.h"
#include "Eventually.h"
#include "PngPicture.h"
#include "VirtualDisplay.h"
#include "XClient.h"
#include "exploration/FlightFile.h"
#include "tests/world/ScratchFolder.h"
#include "world/WorldDigest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

// The build installed with `cmake --install` into a scratch prefix, and its programs run from
// there, each from a folder of its own, on the installed example worlds.
namespace {

namespace fs = std::filesystem;

class InstalledTreeTest : public testing::Test {
protected:
    void SetUp() override {
        const CommandResult install = RunCommand(
            CMAKE_PROGRAM, {"--install", TESSARY_BINARY_DIR, "--prefix", prefix.string()});
        ASSERT_EQ(install.exitCode, 0) << install.output << install.errors;
    }

    std::string Program(const std::string& name) const { return (prefix / "bin" / name).string(); }
    fs::path ExampleWorld(const std::string& name) const {
        return prefix / "share" / "tessary" / "examples" / "worlds" / name;
    }

    ScratchFolder folder{"installed-tree"};
    fs::path prefix = folder.Path() / "prefix";
};

TEST_F(InstalledTreeTest, ProgramsRunOnTheInstalledExamples) {
    const struct {
        std::string program;
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {"vantorel", {"--help"}, "Usage: vantorel"},
        {"ostrevan", {"--help"}, "Usage: ostrevan"},
        {"tsy", {"info", ExampleWorld("self-similar.tsy").string()}, "Symbols"},
        {"tsy", {"info", ExampleWorld("spiral").string()}, "Lantern"},
    };
    for (const auto& test : cases) {
        const CommandResult run = RunCommand(Program(test.program), test.arguments);
        EXPECT_EQ(run.exitCode, 0) << test.program << ": " << run.errors;
        EXPECT_NE(run.output.find(test.expected), std::string::npos)
            << test.program << ": " << run.output;
    }
}

// One replayed frame, drawn off-screen without a display: the world's models were found
// through the installed world's own relative paths.
TEST_F(InstalledTreeTest, TheExplorerDrawsAnInstalledExampleOffScreen) {
    const fs::path world = ExampleWorld("self-similar.tsy");
    const fs::path flight = folder.Path() / "one-frame.flight";
    FrameStep step;
    step.dt = 0.02f;
    step.width = 1024;
    step.height = 768;
    std::ofstream(flight) << FlightFile::HeaderText(1, "self-similar.tsy", WorldDigest(world))
                          << FlightFile::FrameLine(step);
    const fs::path frames = folder.Path() / "frames";

    // --example, as the menu entry passes it, finds the example from where the program is.
    const CommandResult run =
        RunCommand(Program("vantorel"), {"--example", "--replay", flight.string(), "--frames-out",
                                         frames.string(), "--size", "256x192"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const PngPicture picture = ReadPng(frames / "frame-000001.png");
    ASSERT_EQ(picture.width, 256);
    ASSERT_EQ(picture.height, 192);
    std::set<std::uint32_t> colours;
    for (int row = 0; row < picture.height; ++row) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* pixel = picture.Pixel(x, row);
            colours.insert(pixel[0] << 16 | pixel[1] << 8 | pixel[2]);
        }
    }
    // An empty view has one colour; drawn and lit models have many.
    EXPECT_GT(colours.size(), 8u);
}

// Started from the menu, the explorer's folder is wherever the desktop was, here one that not
// even root can write to: F12 saves into the pictures folder the user's folders name, and the
// title says where, or, when that folder cannot take it, why not.
TEST_F(InstalledTreeTest, TheScreenshotKeySavesIntoThePicturesFolderAndTheTitleSaysWhere) {
    VirtualDisplay server;
    if (!server.IsRunning()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    XClient client(server.Name());
    ProgramRun run(Program("vantorel"), {"--example"}, server.Name(), "/proc");
    const fs::path home = run.Folder();
    fs::create_directories(home / ".config");
    fs::create_directories(home / "Bilder");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";

    const XClient::Window window = client.WaitForWindow("Vantorel");
    ASSERT_NE(window, 0u) << run.Errors();
    EXPECT_GT(client.IconSize(window).width, 0);
    auto press = [&](const std::string& key) {
        const std::string command = "DISPLAY=" + server.Name() +
                                    " xdotool mousemove 512 384 windowfocus --sync " +
                                    std::to_string(window) + " key " + key;
        ASSERT_EQ(std::system(command.c_str()), 0);
    };
    press("F12");
    std::string title;
    ASSERT_TRUE(Eventually(
        [&] {
            return (title = client.Title(window)).find("Screenshot saved to ") != std::string::npos;
        },
        60.0))
        << title << run.Errors();
    const fs::path saved = title.substr(title.find(" to ") + 4);
    EXPECT_EQ(saved.parent_path(), home / "Bilder");
    EXPECT_EQ(ReadPng(saved).width, 1024);
    EXPECT_NE(run.Output().find("saved to '" + saved.string() + "'"), std::string::npos);

    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"/proc\"\n";
    press("F12");
    EXPECT_TRUE(Eventually(
        [&] { return client.Title(window).find("Screenshot not saved: ") != std::string::npos; },
        60.0))
        << client.Title(window);
    press("Escape");
    ASSERT_TRUE(run.WaitForExit(60.0));
    EXPECT_EQ(run.ExitCode(), 0) << run.Errors();
}

}  // namespace
