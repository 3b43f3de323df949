#include "BusyLoops.h"
#include "Eventually.h"
#include "ProgramRun.h"
#include "VirtualDisplay.h"
#include "XClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Window = XClient::Window;
using Pixels = std::vector<std::uint32_t>;

constexpr double programSeconds = 60.0;
// An empty window has one colour; a drawn world has many.
constexpr std::size_t drawnColours = 8;
constexpr const char* usageLine =
    "Pass the Tessary World file (*.tsy) that you would like to explore\n";

std::string ExampleWorld(const std::string& name) {
    return std::string(TESSARY_SOURCE_DIR) + "/examples/worlds/" + name;
}

std::size_t DifferentPixels(const Pixels& a, const Pixels& b) {
    if (a.size() != b.size()) {
        return std::max(a.size(), b.size());
    }
    std::size_t different = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        different += a[i] != b[i];
    }
    return different;
}

std::size_t ColourCount(const Pixels& pixels) {
    return std::set<std::uint32_t>(pixels.begin(), pixels.end()).size();
}

class VantorelProgramTest : public testing::Test {
protected:
    void SetUp() override {
        if (!server.IsRunning()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        client = std::make_unique<XClient>(server.Name());
        ASSERT_TRUE(client->IsConnected());
    }

    std::unique_ptr<ProgramRun> Start(const std::vector<std::string>& arguments) {
        return std::make_unique<ProgramRun>(arguments, server.Name());
    }

    // Real X input events, as a user's keyboard and mouse make them.
    void Xdotool(const std::string& arguments) {
        const std::string command = "DISPLAY=" + server.Name() + " xdotool " + arguments;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void Focus(Window window) {
        Xdotool("mousemove 512 384 windowfocus --sync " + std::to_string(window));
    }

    // The first picture waits for the models; then a picture is taken once two grabs a moment
    // apart agree, so it shows the frame drawn after the last input.
    Pixels DrawnPixels(Window window) {
        Pixels last;
        Eventually(
            [&] {
                last = client->Pixels(window);
                return ColourCount(last) > drawnColours;
            },
            programSeconds);
        Eventually([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            Pixels now = client->Pixels(window);
            const bool settled = DifferentPixels(now, last) == 0;
            last = std::move(now);
            return settled;
        });
        return last;
    }

    // Whether the picture comes to differ from `before` in more than one pixel in a hundred.
    bool ChangesFrom(Window window, const Pixels& before) {
        return Eventually(
            [&] { return DifferentPixels(client->Pixels(window), before) > before.size() / 100; },
            programSeconds);
    }

    VirtualDisplay server;
    std::unique_ptr<XClient> client;
};

std::string WriteFile(const std::string& folder, const std::string& name,
                      const std::vector<unsigned char>& bytes) {
    const std::string path = folder + "/" + name;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST_F(VantorelProgramTest, StartFailuresPrintExactlyTheirLinesWithTheirExitCodes) {
    const std::string folder = testing::TempDir();
    const std::string missing = folder + "/no-such-world.tsy";
    const std::string empty =
        WriteFile(folder, "empty-world.tsy", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const struct {
        std::vector<std::string> arguments;
        std::string output;
        std::string errors;
        int exitCode;
    } cases[] = {
        {{}, "", usageLine, 255},
        {{missing}, "", "FATAL ERROR: Error opening file " + missing + ".\n\n", 0},
        {{empty},
         "Loading '" + empty + "'\n",
         "FATAL ERROR: WorldDefinition must have at least 1 symbol in it.\n",
         0},
        {{"--frames", "x", empty},
         "",
         "--frames needs a whole number from 1 to 18446744073709551615, not 'x'\n" +
             std::string(usageLine),
         255},
    };
    for (const auto& run : cases) {
        ProgramRun program(run.arguments, server.Name());
        ASSERT_TRUE(program.WaitForExit(programSeconds)) << run.errors;
        EXPECT_EQ(program.Output(), run.output);
        EXPECT_EQ(program.Errors(), run.errors);
        EXPECT_EQ(program.ExitCode(), run.exitCode) << run.errors;
    }
}

TEST_F(VantorelProgramTest, ADamagedWorldEndsWithOneFatalErrorLine) {
    // A symbol count far beyond what the twelve bytes that follow can hold.
    const std::string damaged = WriteFile(testing::TempDir(), "damaged-world.tsy",
                                          {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 4, 0, 0, 0, 'a'});
    ProgramRun program({damaged}, server.Name());
    ASSERT_TRUE(program.WaitForExit(programSeconds));
    EXPECT_EQ(program.Output(), "Loading '" + damaged + "'\n");
    const std::string errors = program.Errors();
    EXPECT_EQ(errors.rfind("FATAL ERROR: ", 0), 0u) << errors;
    EXPECT_EQ(errors.back(), '\n');
    EXPECT_EQ(program.ExitCode(), 0);
}

// A folder world fails as a world file does: one FATAL ERROR line naming the file, exit 0.
TEST_F(VantorelProgramTest, ABadFolderWorldEndsWithOneFatalErrorLineNamingTheFile) {
    const std::string folder = testing::TempDir() + "/bad-folder-world";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto write = [&folder](const std::string& name, const std::string& text) {
        std::ofstream(folder + "/" + name) << text;
    };
    const struct {
        const char* symbols;
        const char* children;
        std::string error;
    } cases[] = {
        {nullptr, nullptr, "Error opening file " + folder + "/symbols.txt.\n\n"},
        {"A =\nA -> a.obj\n", nullptr,
         folder + "/symbols.txt, line 2: Expected fadein or fadeout\n"},
        {"A =\nA -> nofade a.obj\n", "o A\nv 0 0 0\n",
         "Error: Object 'A' in " + folder +
             "/a.obj has 1 vertices; placing a child takes at "
             "least 7\n"},
        {"A =\nA -> nofade a.obj\n", "o B\nv 0 0 0\n",
         "Error: Symbol 'B' was not defined, referenced in " + folder + "/a.obj\n"},
        {"A = M:missing.obj\n", nullptr,
         "Error: Model '" + folder + "/missing.obj' of symbol 'A' could not be loaded\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        if (c.symbols != nullptr) {
            write("symbols.txt", c.symbols);
        }
        if (c.children != nullptr) {
            write("a.obj", c.children);
        }
        ProgramRun program({folder + "/"}, server.Name());
        ASSERT_TRUE(program.WaitForExit(programSeconds));
        EXPECT_EQ(program.ExitCode(), 0);
        const std::string errors = program.Errors();
        // The resource loader may say first why a model did not load.
        const std::size_t fatal = errors.find("FATAL ERROR: ");
        ASSERT_NE(fatal, std::string::npos) << errors;
        EXPECT_EQ(errors.substr(fatal), "FATAL ERROR: " + c.error);
    }
}

TEST_F(VantorelProgramTest, HelpListsTheOptionsAndTheScreenshotKey) {
    ProgramRun program({"--help"}, "");
    ASSERT_TRUE(program.WaitForExit(programSeconds));
    EXPECT_EQ(program.ExitCode(), 0);
    for (const char* word : {"--seed", "--frames", "--screenshot", "F12"}) {
        EXPECT_NE(program.Output().find(word), std::string::npos) << word;
    }
}

TEST_F(VantorelProgramTest, OpensTheWindowTogglesFullScreenWithFAndEndsOnEscape) {
    auto program = Start({ExampleWorld("self-similar.tsy")});
    const Window window = client->WaitForWindow("Vantorel");
    ASSERT_NE(window, 0u) << program->Errors();
    EXPECT_TRUE(client->WaitForSize(window, 1024, 768));
    Focus(window);

    Xdotool("key f");
    EXPECT_TRUE(
        client->WaitForSize(window, VirtualDisplay::screenWidth, VirtualDisplay::screenHeight));
    Xdotool("key f");
    EXPECT_TRUE(client->WaitForSize(window, 1024, 768));

    Xdotool("key Escape");
    ASSERT_TRUE(program->WaitForExit(programSeconds));
    EXPECT_EQ(program->ExitCode(), 0);
    EXPECT_EQ(program->Output().rfind("Loading '", 0), 0u);
    EXPECT_EQ(program->Errors(), "");
}

// The request goes out the moment the window appears, with two busy loops competing for the
// processor, so the program has had no time to do anything else first.
TEST_F(VantorelProgramTest, TheCloseButtonEndsTheProgramEvenAtOnceOnABusyMachine) {
    constexpr int runs = 3;
    const BusyLoops load(2);
    for (int run = 0; run < runs; ++run) {
        auto program = Start({ExampleWorld("self-similar.tsy")});
        const Window window = client->WaitForWindow("Vantorel");
        ASSERT_NE(window, 0u) << program->Errors();
        client->RequestClose(window);
        EXPECT_TRUE(program->WaitForExit(programSeconds)) << "run " << run;
        EXPECT_EQ(program->ExitCode(), 0);
        EXPECT_EQ(program->Errors(), "");
    }
}

TEST_F(VantorelProgramTest, TheViewIsDrawnAndChangesWhenWIsHeldAndTheMouseMoves) {
    auto program = Start({ExampleWorld("self-similar.tsy")});
    const Window window = client->WaitForWindow("Vantorel");
    ASSERT_NE(window, 0u) << program->Errors();
    Focus(window);
    const Pixels start = DrawnPixels(window);
    ASSERT_GT(ColourCount(start), drawnColours) << "the view is blank";

    Xdotool("keydown w sleep 1.5 keyup w");
    EXPECT_TRUE(ChangesFrom(window, start)) << "holding W changed nothing";

    const Pixels flown = DrawnPixels(window);
    Xdotool("mousemove_relative -- 150 -100");
    EXPECT_TRUE(ChangesFrom(window, flown)) << "moving the mouse changed nothing";

    Xdotool("key Escape");
    ASSERT_TRUE(program->WaitForExit(programSeconds));
    EXPECT_EQ(program->ExitCode(), 0);
}

TEST_F(VantorelProgramTest, TheExampleFolderWorldIsDrawn) {
    auto program = Start({ExampleWorld("spiral")});
    const Window window = client->WaitForWindow("Vantorel");
    ASSERT_NE(window, 0u) << program->Errors();
    Focus(window);
    EXPECT_GT(ColourCount(DrawnPixels(window)), drawnColours) << "the view is blank";
    Xdotool("key Escape");
    ASSERT_TRUE(program->WaitForExit(programSeconds));
    EXPECT_EQ(program->ExitCode(), 0);
    EXPECT_EQ(program->Output().rfind("Loading '" + ExampleWorld("spiral") + "'", 0), 0u);
    EXPECT_EQ(program->Errors(), "");
}

TEST_F(VantorelProgramTest, TheScreenshotKeySavesTheViewAsPng) {
    auto program = Start({ExampleWorld("self-similar.tsy")});
    const Window window = client->WaitForWindow("Vantorel");
    ASSERT_NE(window, 0u) << program->Errors();
    Focus(window);
    DrawnPixels(window);
    Xdotool("key F12");
    ASSERT_TRUE(Eventually(
        [&] { return program->Output().find("Screenshot saved to '") != std::string::npos; },
        programSeconds))
        << program->Errors();
    Xdotool("key Escape");
    ASSERT_TRUE(program->WaitForExit(programSeconds));
    std::size_t pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(program->Folder())) {
        if (entry.path().extension() == ".png") {
            ++pictures;
            EXPECT_GT(entry.file_size(), 0u);
        }
    }
    EXPECT_EQ(pictures, 1u);
}

TEST_F(VantorelProgramTest, BatchModeDrawsTheFramesWritesTheLastAsPngAndEnds) {
    ProgramRun program({"--frames", "20", "--screenshot", "last.png", "--seed", "3",
                        ExampleWorld("self-similar.tsy")},
                       server.Name());
    ASSERT_TRUE(program.WaitForExit(programSeconds)) << program.Errors();
    EXPECT_EQ(program.ExitCode(), 0) << program.Errors();
    EXPECT_NE(program.Output().find("Screenshot saved to 'last.png'"), std::string::npos);
    std::ifstream picture(program.Folder() + "/last.png", std::ios::binary);
    char signature[8] = {};
    picture.read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

TEST_F(VantorelProgramTest, BatchModeFailsWhenThePictureCannotBeWritten) {
    ProgramRun program({"--frames", "2", "--screenshot", "/no-such-folder/last.png",
                        ExampleWorld("self-similar.tsy")},
                       server.Name());
    ASSERT_TRUE(program.WaitForExit(programSeconds));
    EXPECT_EQ(program.ExitCode(), 1);
    EXPECT_NE(program.Errors().find("Error: Cannot write '/no-such-folder/last.png'"),
              std::string::npos)
        << program.Errors();
}

TEST(VantorelWithoutOpenGLTest, RunsOnWithoutDrawingAndSaysSo) {
    VirtualDisplay server({"-extension", "GLX"});
    if (!server.IsRunning()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    ProgramRun program({"--frames", "5", ExampleWorld("self-similar.tsy")}, server.Name());
    ASSERT_TRUE(program.WaitForExit(programSeconds));
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_NE(program.Errors().find("Error: no OpenGL context could be made"), std::string::npos)
        << program.Errors();
}

}  // namespace
