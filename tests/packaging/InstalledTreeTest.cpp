#include "Commands.h"
#include "PngPicture.h"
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

    const CommandResult run =
        RunCommand(Program("vantorel"), {"--replay", flight.string(), "--frames-out",
                                         frames.string(), "--size", "256x192", world.string()});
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

}  // namespace
