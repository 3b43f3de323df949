/*
 * Runs the explorer as a whole program on a virtual X display and checks what a user meets: the
 * window, the printed lines, the exit codes and the files written. The fixture holds the display,
 * a client that finds windows and grabs their pixels, and a scratch folder. A typical interactive
 * test starts the program, waits for its window, focuses it, waits for a drawn view, sends input
 * through xdotool, then ends the program and reads its full output. The program runs on its own
 * time, so tests poll for a line or a changed picture before the next step that depends on it.
 */
#include "BusyLoops.h"
#include "Eventually.h"
#include "HeavyWorld.h"
#include "ProgramRun.h"
#include "VirtualDisplay.h"
#include "WindowPictures.h"
#include "XClient.h"

#include "exploration/FlightFile.h"
#include "exploration/PathFile.h"
#include "tests/support/SourceFolders.h"
#include "tests/world/ScratchFolder.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldDigest.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Window = XClient::Window;

// An upper limit for waiting, not an expected duration: a wait for an exit returns soon after the
// program ends, so a generous limit costs time only when something fails. Tests that render many
// frames multiply it.
constexpr double programSeconds = 60.0;
// An empty window has one colour; a drawn world has many.
constexpr std::size_t drawnColours = 8;
// Compared in full with standard error, so a change to the program's wording, or to the line break
// at its end, has to be made here too.
constexpr const char* usageLine =
    "Pass the Tessary World file (*.tsy) that you would like to explore\n";

std::string ExampleWorld(const std::string& name) {
    return (ExampleWorldsFolder() / name).string();
}

class VantorelProgramTest : public testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so each has a display of its own. After a skip
    // or a failed assertion here the test body is not run, which is why the tests use `client`
    // without checking it for null.
    void SetUp() override {
        if (!server.IsRunning()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        client = std::make_unique<XClient>(server.Name());
        ASSERT_TRUE(client->IsConnected());
    }

    // The caller owns the run. When the pointer goes, ProgramRun kills a program still going and
    // deletes its folder, so whatever was saved there must be read first.
    std::unique_ptr<ProgramRun> Start(const std::vector<std::string>& arguments) {
        return std::make_unique<ProgramRun>(arguments, server.Name());
    }

    // Real X input events, as a user's keyboard and mouse make them.
    void Xdotool(const std::string& arguments) {
        // DISPLAY is set for this one command, not for the test process. std::system returns once
        // xdotool has ended, so the inputs of one call are sent before those of the next. A failed
        // assertion leaves only this helper: the test is marked as failed, but its body goes on.
        const std::string command = "DISPLAY=" + server.Name() + " xdotool " + arguments;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void Focus(Window window) {
        // Keys go to the window that has the focus, and --sync makes xdotool wait until this one
        // has it. Without that, the first key of a test could be lost. The pointer is set to 512,
        // 384, half of the window's 1024x768, so relative moves start from a known place.
        Xdotool("mousemove 512 384 windowfocus --sync " + std::to_string(window));
    }

    // Two grabs half a second apart that agree show the frame drawn after the last input.
    WindowPixels DrawnPixels(Window window) {
        // The leading :: picks the free function. Inside the class the plain name finds this
        // method, which takes other arguments.
        return ::DrawnPixels(*client, window, drawnColours, programSeconds,
                             std::chrono::milliseconds(500));
    }

    // Waits until the window's picture differs from `before`, or gives up when the time is over.
    // `before` must therefore be grabbed before the input whose effect is tested, or the change
    // may already be in it.
    bool ChangesFrom(Window window, const WindowPixels& before) {
        return ::ChangesFrom(*client, window, before, programSeconds);
    }

    // Every run's files go to a folder of this process, so that suites running side by side
    // on one machine never share one.
    std::string Scratch() const { return scratch.Path().string(); }

    // Creating a folder that is already there is not an error, so a test can call this several
    // times and gets the same folder.
    std::string FlightFolder() const {
        const std::string folder = Scratch() + "/vantorel-flights";
        std::filesystem::create_directories(folder);
        return folder;
    }

    // Members are destroyed in reverse order, so the client goes before the server it is connected
    // to.
    VirtualDisplay server;
    std::unique_ptr<XClient> client;
    ScratchFolder scratch{"vantorel-program"};
};

// Writes the bytes unchanged, replacing a file of that name, and returns the path. The stream
// closes on return, so a program started afterwards finds the whole file.
std::string WriteFile(const std::string& folder, const std::string& name,
                      const std::vector<unsigned char>& bytes) {
    const std::string path = folder + "/" + name;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Both streams are compared in full, so an extra line fails as surely as a missing one. Arguments
// that cannot be used end with 255 and the usage line, while a world that cannot be loaded ends
// with 0 and a fatal error. The 'Loading' line is expected only for the world file that could be
// opened.
TEST_F(VantorelProgramTest, StartFailuresPrintExactlyTheirLinesWithTheirExitCodes) {
    const std::string folder = Scratch();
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
        {{missing},
         "",
         "FATAL ERROR: Cannot read the world file '" + missing + "': No such file or directory\n",
         0},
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
    // Every case is a fresh process. The expected error text is attached to the checks of the wait
    // and the exit code, to show which case failed.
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
    const std::string damaged = WriteFile(Scratch(), "damaged-world.tsy",
                                          {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 4, 0, 0, 0, 'a'});
    // Only the start of the message and its line break are fixed here, not the reason given. The
    // exit code matters as well: a program killed by a signal, as in a crash, would show as -1 and
    // not 0.
    ProgramRun program({damaged}, server.Name());
    ASSERT_TRUE(program.WaitForExit(programSeconds));
    EXPECT_EQ(program.Output(), "Loading '" + damaged + "'\n");
    const std::string errors = program.Errors();
    // rfind with position 0 can match only at the very start, so this is a starts-with test. The
    // same form is used further down.
    EXPECT_EQ(errors.rfind("FATAL ERROR: ", 0), 0u) << errors;
    EXPECT_EQ(errors.back(), '\n');
    EXPECT_EQ(program.ExitCode(), 0);
}

// A folder world fails as a world file does: one FATAL ERROR line naming the file, exit 0.
TEST_F(VantorelProgramTest, ABadFolderWorldEndsWithOneFatalErrorLineNamingTheFile) {
    const std::string folder = Scratch() + "/bad-folder-world";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program starts.
    const auto write = [&folder](const std::string& name, const std::string& text) {
        std::ofstream(folder + "/" + name) << text;
    };
    // A nullptr leaves a file as the case before it left it, so the order of the cases matters.
    // The first needs the folder still empty. The third is the first to write a.obj, which still
    // lies there in the last case, whose symbols do not name it. The third and fourth both give
    // one vertex, yet the fourth is told of the undefined symbol 'B', so the name is reported
    // ahead of the vertex count.
    const struct {
        const char* symbols;
        const char* children;
        std::string error;
    } cases[] = {
        {nullptr, nullptr,
         "Cannot read the symbols file '" + folder + "/symbols.txt': No such file or directory\n"},
        {"A =\nA -> a.obj\n", nullptr,
         folder + "/symbols.txt, line 2: Expected fadein or fadeout\n"},
        {"A =\nA -> nofade a.obj\n", "o A\nv 0 0 0\n",
         "Object 'A' in " + folder +
             "/a.obj has 1 vertices; placing a child takes at "
             "least 7\n"},
        {"A =\nA -> nofade a.obj\n", "o B\nv 0 0 0\n",
         "Symbol 'B' was not defined, referenced in " + folder + "/a.obj\n"},
        {"A = M:missing.obj\n", nullptr,
         "Model '" + folder + "/missing.obj' of symbol 'A' could not be loaded\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        if (c.symbols != nullptr) {
            write("symbols.txt", c.symbols);
        }
        if (c.children != nullptr) {
            write("a.obj", c.children);
        }
        // The folder is given with a slash at its end, while the expected messages have a single
        // slash before the file name: the program must not double it when it joins the two.
        ProgramRun program({folder + "/"}, server.Name());
        ASSERT_TRUE(program.WaitForExit(programSeconds));
        EXPECT_EQ(program.ExitCode(), 0);
        const std::string errors = program.Errors();
        // The resource loader may say first why a model did not load.
        const std::size_t fatal = errors.find("FATAL ERROR: ");
        ASSERT_NE(fatal, std::string::npos) << errors;
        // The rest of the output is compared from the fatal line to its end, so nothing may follow
        // that line.
        EXPECT_EQ(errors.substr(fatal), "FATAL ERROR: " + c.error);
    }
}

TEST_F(VantorelProgramTest, HelpListsTheOptionsAndTheScreenshotKey) {
    // The empty display leaves DISPLAY unset, so the help has to come without any X server to
    // connect to.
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

    // Each key is followed by a wait for the size it should bring, so the second F is not sent
    // before the first has taken effect. Coming back to 1024x768 shows that the size from before
    // full screen is restored.
    Xdotool("key f");
    EXPECT_TRUE(
        client->WaitForSize(window, VirtualDisplay::screenWidth, VirtualDisplay::screenHeight));
    Xdotool("key f");
    EXPECT_TRUE(client->WaitForSize(window, 1024, 768));

    Xdotool("key Escape");
    ASSERT_TRUE(program->WaitForExit(programSeconds));
    EXPECT_EQ(program->ExitCode(), 0);
    EXPECT_EQ(program->Output().rfind("Loading '", 0), 0u);
    // The wait for the exit comes first, so this covers the whole run, its shutdown included.
    EXPECT_EQ(program->Errors(), "");
}

// The request goes out the moment the window appears, with two busy loops competing for the
// processor, so the program has had no time to do anything else first.
TEST_F(VantorelProgramTest, TheCloseButtonEndsTheProgramEvenAtOnceOnABusyMachine) {
    // How far the program has got when the request arrives differs from run to run, so a single
    // run would show little. The busy loops are declared outside the loop and so span all the
    // runs.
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
    const WindowPixels start = DrawnPixels(window);
    ASSERT_GT(ColourCount(start), drawnColours) << "the view is blank";

    // xdotool works through the chain in one process, so W stays down for the 1.5 seconds between
    // keydown and keyup.
    Xdotool("keydown w sleep 1.5 keyup w");
    EXPECT_TRUE(ChangesFrom(window, start)) << "holding W changed nothing";

    // A new picture to compare with, taken once the flight has come to rest. Compared with
    // `start`, the mouse check would pass on what W had already changed.
    const WindowPixels flown = DrawnPixels(window);
    // The -- ends xdotool's options. Without it, -100 could be taken for an option instead of a
    // distance.
    Xdotool("mousemove_relative -- 150 -100");
    EXPECT_TRUE(ChangesFrom(window, flown)) << "moving the mouse changed nothing";

    Xdotool("key Escape");
    ASSERT_TRUE(program->WaitForExit(programSeconds));
    EXPECT_EQ(program->ExitCode(), 0);
}

TEST_F(VantorelProgramTest, TheExampleFolderWorldIsDrawn) {
    // Here the path names a folder and not a .tsy file. It has no slash at its end, and the
    // 'Loading' line must repeat it just as it was given.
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

// Every "Kd" line of the folder's material libraries set to `diffuse`.
void Repaint(const std::filesystem::path& models, const std::string& diffuse) {
    // Each file is read whole and closed before it is opened again, since opening with trunc
    // empties it. With `diffuse` as "1 0 1", a line "Kd 0.5 0.5 0.5" becomes "Kd 1 0 1" and a line
    // "Ka 0 0 0" stays. The program may be watching these files, and the write is complete when
    // the statement ends.
    for (const auto& entry : std::filesystem::directory_iterator(models)) {
        if (entry.path().extension() != ".mtl") {
            continue;
        }
        std::ifstream in(entry.path());
        std::string text;
        for (std::string line; std::getline(in, line);) {
            text += (line.rfind("Kd ", 0) == 0 ? "Kd " + diffuse : line) + "\n";
        }
        in.close();
        std::ofstream(entry.path(), std::ios::trunc) << text;
    }
}

TEST_F(VantorelProgramTest, SavedEditsOfAFolderWorldShowWhileItIsFlownAndBadOnesAreSaidOnce) {
    // The test edits its world, so it works on a copy and leaves the example as it is. This folder
    // hides the fixture's member of the same name.
    const ScratchFolder scratch("tessary-live-e2e");
    const std::filesystem::path world = scratch.Path() / "spiral";
    std::filesystem::copy(ExampleWorld("spiral"), world, std::filesystem::copy_options::recursive);
    const std::filesystem::path field = world / "models" / "field.obj";
    // The model's bytes are kept, so that the mended file written later is exactly the one that
    // loaded at first.
    const std::string goodField = [&] {
        std::ifstream in(field, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();

    auto program = Start({world.string()});
    const Window window = client->WaitForWindow("Vantorel");
    ASSERT_NE(window, 0u) << program->Errors();
    Focus(window);
    const WindowPixels before = DrawnPixels(window);
    Repaint(world / "models", "1 0 1");
    EXPECT_TRUE(ChangesFrom(window, before)) << "the saved colour did not show";

    // The face names vertices 1 to 3, but the file has none, so the model cannot be used. The
    // world in flight has to outlive this save.
    std::ofstream(field, std::ios::trunc) << "o field\nf 1 2 3\n";
    ASSERT_TRUE(Eventually([&] { return program->Errors().find("Error: ") != std::string::npos; }));
    // The second gives a repeated message time to appear, and a failing program time to end,
    // before the checks that neither has happened.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // A limit of 0 looks once and returns: false means that the program is still running.
    EXPECT_FALSE(program->WaitForExit(0.0)) << "a bad save ended the flight";
    const std::string errors = program->Errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("field.obj"), std::string::npos) << errors;

    // The next colour shows only once the mended model has been taken.
    std::ofstream(field, std::ios::binary | std::ios::trunc) << goodField;
    const WindowPixels magenta = DrawnPixels(window);
    Repaint(world / "models", "0 1 1");
    EXPECT_TRUE(ChangesFrom(window, magenta)) << "the mended world was not taken up";
    // Equal to the text read after the bad save: neither the mended model nor the new colour may
    // add a line.
    EXPECT_EQ(program->Errors(), errors);

    Xdotool("key Escape");
    ASSERT_TRUE(program->WaitForExit(programSeconds));
    EXPECT_EQ(program->ExitCode(), 0);
}

TEST_F(VantorelProgramTest, TheScreenshotKeySavesTheViewAsPng) {
    auto program = Start({ExampleWorld("self-similar.tsy")});
    const Window window = client->WaitForWindow("Vantorel");
    ASSERT_NE(window, 0u) << program->Errors();
    Focus(window);
    // Called for its wait alone, so that the key is pressed once a view is on the screen.
    DrawnPixels(window);
    Xdotool("key F12");
    // Escape must wait for this line, or the program could be asked to end before it has taken the
    // screenshot key.
    ASSERT_TRUE(Eventually(
        [&] { return program->Output().find("Screenshot of frame ") != std::string::npos; },
        programSeconds))
        << program->Errors();
    Xdotool("key Escape");
    ASSERT_TRUE(program->WaitForExit(programSeconds));
    std::size_t pictures = 0;
    // The run's folder is new and is also its HOME, so a picture found here comes from this run.
    // One key press must leave exactly one, and not an empty one.
    for (const auto& entry : std::filesystem::directory_iterator(program->Folder())) {
        if (entry.path().extension() == ".png") {
            ++pictures;
            EXPECT_GT(entry.file_size(), 0u);
        }
    }
    EXPECT_EQ(pictures, 1u);
}

TEST_F(VantorelProgramTest, BatchModeDrawsTheFramesWritesTheLastAsPngAndEnds) {
    // 'last.png' is a relative path, so it lands in the folder where the program was started,
    // which is Folder(). The printed line repeats the path as it was given, not the full one.
    ProgramRun program({"--frames", "20", "--screenshot", "last.png", "--seed", "3",
                        ExampleWorld("self-similar.tsy")},
                       server.Name());
    ASSERT_TRUE(program.WaitForExit(programSeconds)) << program.Errors();
    EXPECT_EQ(program.ExitCode(), 0) << program.Errors();
    EXPECT_NE(program.Output().find("Screenshot of frame 20 saved to 'last.png'"),
              std::string::npos);
    std::ifstream picture(program.Folder() + "/last.png", std::ios::binary);
    char signature[8] = {};
    picture.read(signature, sizeof signature);
    // A PNG file starts with a byte that is not text, followed by the letters PNG, so the
    // comparison skips the first byte.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

// A child that nothing below it can ever draw is told of once, however many frames are drawn;
// one whose symbol draws only through its productions is not.
TEST_F(VantorelProgramTest, AChildThatCanNeverBeDrawnIsWarnedOfOnce) {
    const std::filesystem::path world = scratch.Path() / "undrawable.tsy";
    {
        // Three symbols, of which only A has a model. A -> A Empty Holder puts one of each kind
        // under A, Empty -> Empty leads back to itself and never reaches a model, and Holder -> A
        // has no model of its own but reaches one. So 'Empty' is warned of in both places where it
        // is a child, and 'Holder' in none.
        ToolWorldDefinition written(nullptr);
        ToolSymbol* a = written.AddSymbol("A");
        written.SetModel(a, ExampleWorldsFolder() / "models" / "cube.obj");
        ToolSymbol* empty = written.AddSymbol("Empty");
        ToolSymbol* holder = written.AddSymbol("Holder");
        ToolProduction* top = written.CreateProduction(a, NoFade);
        for (ToolSymbol* child : {a, empty, holder}) {
            written.AddChild(top, child);
        }
        written.AddChild(written.CreateProduction(empty, NoFade), empty);
        written.AddChild(written.CreateProduction(holder, NoFade), a);
        written.Save(world);
    }
    ProgramRun program({"--frames", "30", world.string()}, server.Name());
    ASSERT_TRUE(program.WaitForExit(programSeconds)) << program.Errors();
    EXPECT_EQ(program.ExitCode(), 0) << program.Errors();
    // The whole error output is compared, so a warning repeated in any of the 30 frames would fail
    // the test.
    EXPECT_EQ(program.Errors(),
              "Warning: child 2 of 'A -> A Empty Holder' can never be drawn: 'Empty' has no "
              "model, and no production of it reaches one\n"
              "Warning: child 1 of 'Empty -> Empty' can never be drawn: 'Empty' has no model, "
              "and no production of it reaches one\n");
}

// The window's first frame does not wait for the models; one line says when the last is in.
TEST_F(VantorelProgramTest, AWindowSaysOnceWhenTheLastModelIsIn) {
    // The window is looked for after the line has come, as the line does not depend on anything
    // the user does. Escape follows only then, so a run that ends early cannot hide a missing
    // line.
    auto program = Start({ExampleWorld("surroundings.tsy")});
    const std::string loaded = "Models loaded in ";
    ASSERT_TRUE(Eventually([&] { return program->Output().find(loaded) != std::string::npos; },
                           programSeconds))
        << program->Errors();
    const Window window = client->WaitForWindow("Vantorel");
    ASSERT_NE(window, 0u) << program->Errors();
    Focus(window);
    Xdotool("key Escape");
    ASSERT_TRUE(program->WaitForExit(programSeconds));
    const std::string output = program->Output();
    const std::size_t at = output.find(loaded);
    // The search goes on one character after the first match, so it finds a second line if there
    // is one. The output was read after the exit and so holds everything the run printed.
    EXPECT_EQ(output.find(loaded, at + 1), std::string::npos) << output;
    const std::string line = output.substr(at, output.find('\n', at) - at);
    // Cuts out what stands between the opening words and the " s" at the end. For "Models loaded
    // in 0.4 s" the line has 22 characters and the opening 17, so 22 - 17 - 2 = 3 characters
    // remain: "0.4". The size check below must come before the look at the last character but one,
    // which is the point here.
    const std::string seconds = line.substr(loaded.size(), line.size() - loaded.size() - 2);
    EXPECT_EQ(line.substr(line.size() - 2), " s") << line;
    ASSERT_GE(seconds.size(), 3u) << line;
    EXPECT_EQ(seconds[seconds.size() - 2], '.') << "one decimal: " << line;
    EXPECT_EQ(seconds.find_first_not_of("0123456789."), std::string::npos) << line;
}

// A file that cannot be opened gives an empty string and no error. Callers that compare two files
// check first that one is not empty, or two missing files would count as equal.
std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// With Shift the same key instances each mesh; the key after it, without Shift, no longer.
TEST_F(VantorelProgramTest, TheExportKeyWritesTheViewAsBinaryGltfInstancedWithShift) {
    auto program = Start({ExampleWorld("self-similar.tsy")});
    const Window window = client->WaitForWindow("Vantorel");
    ASSERT_NE(window, 0u) << program->Errors();
    Focus(window);
    DrawnPixels(window);
    // The keys are sent one after the other without waiting for the files. The exports are
    // numbered in the order of the keys, so file 2 belongs to the press with Shift.
    for (const char* keys : {"key F9", "key shift+F9", "key F9"}) {
        Xdotool(keys);
    }
    ASSERT_TRUE(Eventually(
        [&] {
            for (const char* file : {"1", "2", "3"}) {
                // The slash before the name and the quote after it tie the match to one whole file
                // name, so a file numbered 10 would not count as number 1.
                const std::string said = "/vantorel-export-" + std::string(file) + ".glb'";
                if (program->Output().find(said) == std::string::npos) {
                    return false;
                }
            }
            return true;
        },
        programSeconds))
        << program->Errors();
    Xdotool("key Escape");
    ASSERT_TRUE(program->WaitForExit(programSeconds));
    // A binary glTF file begins with the letters glTF and keeps its description as plain JSON
    // text, so the name of the extension can be searched for in the raw bytes. File 3 must be
    // without it, which shows that Shift does not stay in force.
    const std::string instancing = "EXT_mesh_gpu_instancing";
    for (const auto& [number, instanced] : {std::pair{1, false}, {2, true}, {3, false}}) {
        const std::string written =
            ReadBytes(program->Folder() + "/vantorel-export-" + std::to_string(number) + ".glb");
        EXPECT_EQ(written.substr(0, 4), "glTF") << number;
        EXPECT_EQ(written.find(instancing) != std::string::npos, instanced) << number;
    }
}

// Pressed while the models load, the export key says in the title that it waits, and writes
// the frame once they are in: the export holds the model.
TEST_F(VantorelProgramTest, TheExportKeyPressedWhileModelsLoadWaitsForThem) {
    // Slow to read, quick to draw: the export waits for the model, not for frames of it, however
    // busy the machine.
    const std::string world = WriteSlowLoadingWorld(scratch.Path() / "slow", 3'000'000);
    auto program = Start({world});
    const Window window = client->WaitForWindow("Vantorel");
    ASSERT_NE(window, 0u) << program->Errors();
    Focus(window);
    const std::string loaded = "Models loaded in ";
    // The test means something only if the key comes while the models load. When they are already
    // in, it is skipped, not passed.
    if (program->Output().find(loaded) != std::string::npos) {
        GTEST_SKIP() << "the models were in before the key could be pressed";
    }
    Xdotool("key F9");
    const std::string saved = "Export of frame ";
    bool toldOfWaiting = false;
    ASSERT_TRUE(Eventually(
        [&] {
            // The title is looked at on every poll and a sighting is remembered, because the
            // message may be gone again by the time the export is saved.
            toldOfWaiting = toldOfWaiting || client->Title(window).find(
                                                 "Export waits for the models still "
                                                 "loading") != std::string::npos;
            return program->Output().find(saved) != std::string::npos;
        },
        programSeconds * 2))
        << program->Errors();
    Xdotool("key Escape");
    ASSERT_TRUE(program->WaitForExit(programSeconds));
    EXPECT_EQ(program->ExitCode(), 0);
    const std::string output = program->Output();
    // The models can still come in between the look at the output above and the moment the program
    // takes the key. Then no waiting message is due, and the test only notes it. If the export
    // came before the models, this branch is not taken and the checks below decide.
    if (output.find(loaded) < output.find(saved) && !toldOfWaiting) {
        std::cout << "The models came in before the key was taken" << std::endl;
    } else {
        EXPECT_TRUE(toldOfWaiting) << output;
    }
    // find returns npos, the largest value, for text that is not there. So this fails also when
    // the line about the models never came, not only when the two are in the wrong order.
    EXPECT_LT(output.find(loaded), output.find(saved)) << output;
    const std::string written = ReadBytes(program->Folder() + "/vantorel-export-1.glb");
    EXPECT_EQ(written.substr(0, 4), "glTF");
    EXPECT_NE(written.find("\"Dense-clay\""), std::string::npos) << "the export holds no model";
}

// The files' content is tested with the exporters; here the program writes them, says so, and
// fails when it cannot.
TEST_F(VantorelProgramTest, BatchModeExportsTheLastFrameToGltfOrObj) {
    // The first two paths are relative and land in the run's folder. The third names a folder that
    // does not exist, and its leading slash is what marks it below as the case that has to fail.
    for (const std::string file : {"out.glb", "out.obj", "/no-such-folder/out.glb"}) {
        SCOPED_TRACE(file);
        ProgramRun program({"--frames", "30", "--export", file, ExampleWorld("self-similar.tsy")},
                           server.Name());
        ASSERT_TRUE(program.WaitForExit(programSeconds)) << program.Errors();
        if (file.starts_with("/")) {
            EXPECT_EQ(program.ExitCode(), 1);
            EXPECT_NE(program.Errors().find("Error: Cannot write '" + file +
                                            "': No such file or directory"),
                      std::string::npos)
                << program.Errors();
            continue;
        }
        EXPECT_EQ(program.ExitCode(), 0) << program.Errors();
        EXPECT_NE(program.Output().find("Export of frame 30 saved to '" + file + "'"),
                  std::string::npos)
            << program.Output();
        const std::string written = ReadBytes(program.Folder() + "/" + file);
        if (file.ends_with(".glb")) {
            EXPECT_EQ(written.substr(0, 4), "glTF");
        } else {
            // An OBJ file names its materials in a file of their own, so out.obj must refer to
            // out.mtl and that file must lie beside it. The line breaks in the searched text make
            // sure that a line begins there.
            EXPECT_NE(written.find("\nmtllib out.mtl\n"), std::string::npos);
            EXPECT_NE(written.find("\nf "), std::string::npos);
            EXPECT_NE(ReadBytes(program.Folder() + "/out.mtl").find("newmtl "), std::string::npos);
        }
    }
}

TEST_F(VantorelProgramTest, BatchModeFailsWhenThePictureCannotBeWritten) {
    // A batch run that cannot write its picture ends with 1, unlike a world that does not load,
    // which ends with 0 in the tests above. A script can tell by it that the picture is missing.
    ProgramRun program({"--frames", "2", "--screenshot", "/no-such-folder/last.png",
                        ExampleWorld("self-similar.tsy")},
                       server.Name());
    ASSERT_TRUE(program.WaitForExit(programSeconds));
    EXPECT_EQ(program.ExitCode(), 1);
    EXPECT_NE(program.Errors().find("Error: Cannot write '/no-such-folder/last.png'"),
              std::string::npos)
        << program.Errors();
}

// A flight flown with real keys and mouse, ended with Escape; the screenshot key saves the
// picture of one of its frames. Replays draw every frame again, the same each time, and the
// saved frame among them.
TEST_F(VantorelProgramTest, ARecordedFlightReplaysToTheSamePicturesEveryTime) {
    const std::string world = ExampleWorld("surroundings.tsy");
    const std::string flight = FlightFolder() + "/flown.flight";
    // The look is named here and again in each replay. The pictures are compared byte for byte, so
    // both sides must be drawn in the same way.
    auto program = Start({"--record", flight, "--look", "classic", world});
    const Window window = client->WaitForWindow("Vantorel");
    ASSERT_NE(window, 0u) << program->Errors();
    Focus(window);
    DrawnPixels(window);
    // One chain holds W while the mouse turns the view, then D while it turns back the other way.
    // The flight thus has forward, sideways and mouse input, each of which is looked for in the
    // recording below.
    Xdotool(
        "keydown w mousemove_relative -- 40 -15 sleep 0.8 keyup w keydown d "
        "mousemove_relative -- -25 30 sleep 0.5 keyup d");
    Xdotool("key F12");
    const std::string saved = "Screenshot of frame ";
    ASSERT_TRUE(Eventually([&] { return program->Output().find(saved) != std::string::npos; },
                           programSeconds))
        << program->Errors();
    Xdotool("key Escape");
    ASSERT_TRUE(program->WaitForExit(programSeconds));
    EXPECT_EQ(program->ExitCode(), 0) << program->Errors();

    const std::string output = program->Output();
    // Takes the frame number and the path out of the printed line. From "Screenshot of frame 57
    // saved to '/a/b.png'" it gets "57", up to the next space, and then what stands between the
    // two quotes.
    const std::size_t number = output.find(saved) + saved.size();
    const std::string frame = output.substr(number, output.find(' ', number) - number);
    const std::size_t quote = output.find('\'', number) + 1;
    const std::string screenshot =
        ReadBytes(output.substr(quote, output.find('\'', quote) - quote));
    ASSERT_FALSE(screenshot.empty()) << output;

    const FlightFile flown = FlightFile::Read(flight);
    // The flight goes on after the screenshot until Escape is taken, so it may hold more frames
    // than the saved one's number, but not fewer.
    ASSERT_GE(flown.frames.size(), std::stoul(frame));
    bool forward = false, right = false, turned = false;
    for (const FrameStep& step : flown.frames) {
        forward = forward || step.input.forward;
        right = right || step.input.right;
        turned = turned || step.input.mouseX != 0 || step.input.mouseY != 0;
    }
    EXPECT_TRUE(forward && right && turned) << "the keys and the mouse were recorded";

    std::vector<std::string> folders;
    for (int replay = 1; replay <= 2; ++replay) {
        const std::string folder = FlightFolder() + "/frames-" + std::to_string(replay);
        std::filesystem::remove_all(folder);
        // --frames stops the replay at the frame of the screenshot, so the last picture written is
        // the one to compare with it.
        ProgramRun run({"--replay", flight, "--frames", frame, "--frames-out", folder, "--look",
                        "classic", world},
                       server.Name());
        ASSERT_TRUE(run.WaitForExit(programSeconds * 3)) << run.Errors();
        EXPECT_EQ(run.ExitCode(), 0) << run.Errors();
        EXPECT_NE(run.Output().find("Saved " + frame + " frames in '" + folder + "', flown at "),
                  std::string::npos)
            << run.Output();
        folders.push_back(folder);
    }
    const std::size_t frames = std::stoul(frame);
    for (std::size_t i = 1; i <= frames; ++i) {
        std::string name = std::to_string(i);
        // File names carry the number padded to six digits: frame 57 is in /frame-000057.png.
        name = "/frame-" + std::string(6 - name.size(), '0') + name + ".png";
        const std::string first = ReadBytes(folders[0] + name);
        ASSERT_FALSE(first.empty()) << name;
        // Compared inside ASSERT_TRUE, so that a difference prints the file's name and not the
        // bytes of two pictures.
        ASSERT_TRUE(first == ReadBytes(folders[1] + name)) << name << " differs between replays";
        if (i == frames) {
            EXPECT_TRUE(first == screenshot) << "the last replayed frame is not the screenshot";
        }
    }
    // Off-screen, at twice the size, without any display.
    const std::string large = FlightFolder() + "/frames-large";
    std::filesystem::remove_all(large);
    ProgramRun offscreen({"--replay", flight, "--frames", frame, "--frames-out", large, "--size",
                          "2048x1536", "--look", "classic", world},
                         "");
    ASSERT_TRUE(offscreen.WaitForExit(programSeconds * 3)) << offscreen.Errors();
    EXPECT_EQ(offscreen.ExitCode(), 0) << offscreen.Errors();
    const std::string last =
        ReadBytes(large + "/frame-" + std::string(6 - frame.size(), '0') + frame + ".png");
    // Makes sure that the eight bytes taken next, from position 16 to 23, are there.
    ASSERT_GT(last.size(), 24u);
    // The PNG header's width and height, big-endian.
    EXPECT_EQ(last.substr(16, 8), std::string("\0\0\x08\0\0\0\x06\0", 8));

    // The number after the last one must have no file, which shows that the replay stopped where
    // --frames told it to.
    EXPECT_FALSE(std::filesystem::exists(folders[0] + "/frame-" +
                                         std::string(6 - std::to_string(frames + 1).size(), '0') +
                                         std::to_string(frames + 1) + ".png"));
}

// Counts where `part` begins. The search goes on one character after each match, so overlapping
// ones count too: "aa" is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Keys set with real keys at three places, the last taken back; the file holds the other two
// at once, P plays them, and the path rendered off-screen is the same pictures every time.
TEST_F(VantorelProgramTest, KeysSetWhileFlyingAreSavedPlayedAndRenderedTheSameEveryTime) {
    const std::string world = ExampleWorld("self-similar.tsy");
    const ScratchFolder scratch("vantorel-path");
    const std::string folder = scratch.Path().string();
    const std::string keys = folder + "/keys.path";
    auto program = Start({"--path", keys, world});
    const Window window = client->WaitForWindow("Vantorel");
    ASSERT_NE(window, 0u) << program->Errors();
    Focus(window);
    DrawnPixels(window);
    // Waits until the line has been printed at least `times` times. The line break is part of the
    // search, so "Key 1 of 1" does not match "Key 1 of 10".
    auto said = [&](const std::string& line, std::size_t times) {
        return Eventually([&] { return Count(program->Output(), line + "\n") >= times; },
                          programSeconds);
    };
    Xdotool("key k");
    ASSERT_TRUE(said("Key 1 of 1", 1)) << program->Output() << program->Errors();
    Xdotool("keydown w mousemove_relative -- 30 -10 sleep 0.8 keyup w");
    Xdotool("key k");
    ASSERT_TRUE(said("Key 2 of 2", 1)) << program->Output();
    Xdotool("keydown s mousemove_relative -- -20 25 sleep 0.6 keyup s");
    Xdotool("key k");
    ASSERT_TRUE(said("Key 3 of 3", 1)) << program->Output();
    Xdotool("key BackSpace");
    // Expected for the second time: once when the second key was set, and again when BackSpace
    // took the third back and left the second as the last.
    ASSERT_TRUE(said("Key 2 of 2", 2)) << program->Output();
    // Read while the program still runs, so the file has to be up to date after each change and
    // not only at the end.
    const PathFile saved = PathFile::Read(keys);
    ASSERT_EQ(saved.keys.size(), 2u);
    // The second key lies at 3 seconds although W was held for 0.8, so the time between keys is
    // not the time flown between them.
    EXPECT_EQ(saved.keys[1].time, 3.0);
    EXPECT_EQ(saved.worldDigest, WorldDigest(world));

    // Played from the first key, without a hand on the keys: the view moves on its own.
    const WindowPixels resting = DrawnPixels(window);
    Xdotool("key p");
    EXPECT_TRUE(ChangesFrom(window, resting)) << "P plays the path";
    Xdotool("key Escape");
    ASSERT_TRUE(program->WaitForExit(programSeconds));
    EXPECT_EQ(program->ExitCode(), 0) << program->Errors();

    std::vector<std::string> folders;
    for (int render = 1; render <= 2; ++render) {
        const std::string frames = folder + "/frames-" + std::to_string(render);
        const std::string camera = frames + ".csv";
        ProgramRun run({"--path", keys, "--frames-out", frames, "--size", "320x240", "--fps", "10",
                        "--camera-out", camera, world},
                       "");
        ASSERT_TRUE(run.WaitForExit(programSeconds * 3)) << run.Errors();
        EXPECT_EQ(run.ExitCode(), 0) << run.Errors();
        // The path lasts from 0 to 3 seconds. At 10 frames a second, with both ends drawn, that
        // makes 3 * 10 + 1 = 31 frames.
        EXPECT_NE(run.Output().find("Saved 31 frames in '" + frames + "'"), std::string::npos)
            << run.Output() << run.Errors();
        const std::string lines = ReadBytes(camera);
        // One heading and 31 frames make 32 lines. The first frame has number 1 and time 0.
        EXPECT_EQ(Count(lines, "\n"), 32u) << lines;
        EXPECT_EQ(lines.rfind("frame,time,x,y,z,qw,qx,qy,qz,size,fov_y_degrees\n1,0,", 0), 0u)
            << lines;
        folders.push_back(frames);
    }
    for (int frame = 1; frame <= 31; ++frame) {
        std::string name = std::to_string(frame);
        name = "/frame-" + std::string(6 - name.size(), '0') + name + ".png";
        const std::string first = ReadBytes(folders[0] + name);
        ASSERT_FALSE(first.empty()) << name;
        ASSERT_TRUE(first == ReadBytes(folders[1] + name)) << name << " differs between renders";
    }
    // Two renders would also agree if the camera stood still, so the first and the last frame have
    // to differ.
    EXPECT_FALSE(ReadBytes(folders[0] + "/frame-000001.png") ==
                 ReadBytes(folders[0] + "/frame-000031.png"))
        << "the path moves the camera";

    // Any frame of the path, exported for other tools.
    const std::string exported = folder + "/path-frame.glb";
    ProgramRun exporting({"--path", keys, "--frames", "12", "--export", exported, world},
                         server.Name());
    ASSERT_TRUE(exporting.WaitForExit(programSeconds * 3)) << exporting.Errors();
    EXPECT_EQ(exporting.ExitCode(), 0) << exporting.Errors();
    EXPECT_EQ(ReadBytes(exported).substr(0, 4), "glTF");

    // A path broken by hand, or one of another world, ends at once with one line.
    std::string text = ReadBytes(keys);
    // " turn " is 6 characters long, so this is where the first number after the last " turn "
    // begins. The text up to the next space is replaced: "turn 0.9 0.1" becomes "turn x 0.1". The
    // rest of the file stays valid, so the message must point to this one component and its line.
    const std::size_t turn = text.rfind(" turn ") + 6;
    text.replace(turn, text.find(' ', turn) - turn, "x");
    WriteFile(folder, "broken.path", std::vector<unsigned char>(text.begin(), text.end()));
    ProgramRun broken({"--path", folder + "/broken.path", world}, server.Name());
    ASSERT_TRUE(broken.WaitForExit(programSeconds));
    EXPECT_EQ(broken.Errors(), "FATAL ERROR: Path file '" + folder +
                                   "/broken.path', line 6: the quaternion component 'x' is not "
                                   "a number from -1 to 1\n");
    // The file itself is sound here, but it holds the digest of self-similar.tsy, which does not
    // fit the world it is given with.
    ProgramRun other({"--path", keys, ExampleWorld("sponge.tsy")}, server.Name());
    ASSERT_TRUE(other.WaitForExit(programSeconds));
    EXPECT_EQ(other.Errors().rfind("FATAL ERROR: This path was made on another world", 0), 0u)
        << other.Errors();
}

// However the explorer is ended, every line of the flight is whole and it replays.
TEST_F(VantorelProgramTest, AFlightEndedByEscapeTheCloseBoxOrInterruptIsKeptWhole) {
    const std::string world = ExampleWorld("surroundings.tsy");
    const std::string flight = FlightFolder() + "/ended.flight";
    // The three ways to end share one signature, so the loop can treat them alike, and each uses
    // only what it needs: the keyboard, the window or the process.
    const std::vector<std::function<void(ProgramRun&, Window)>> endings = {
        [&](ProgramRun&, Window) { Xdotool("key Escape"); },
        [&](ProgramRun&, Window window) { client->RequestClose(window); },
        [&](ProgramRun& run, Window) { run.Signal(SIGINT); },
    };
    for (std::size_t ending = 0; ending < endings.size(); ++ending) {
        SCOPED_TRACE("ending " + std::to_string(ending));
        auto program = Start({"--record", flight, world});
        const Window window = client->WaitForWindow("Vantorel");
        ASSERT_NE(window, 0u) << program->Errors();
        Focus(window);
        DrawnPixels(window);
        Xdotool("keydown s sleep 0.3 keyup s");
        endings[ending](*program, window);
        ASSERT_TRUE(program->WaitForExit(programSeconds));
        EXPECT_EQ(program->ExitCode(), 0) << program->Errors();
        EXPECT_EQ(program->Errors(), "");
        const FlightFile flown = FlightFile::Read(flight);
        EXPECT_FALSE(flown.frames.empty());

        // A line cut short makes a replay end with 1 and a fatal error, as the test of damaged
        // flights below shows. Exit code 0 and no errors therefore mean that the recording was
        // closed properly.
        ProgramRun replay({"--replay", flight, world}, server.Name());
        ASSERT_TRUE(replay.WaitForExit(programSeconds * 2)) << replay.Errors();
        EXPECT_EQ(replay.ExitCode(), 0);
        EXPECT_EQ(replay.Errors(), "");
    }
}

// A frame of the heavy world takes far longer than the program may take to end, on a software
// renderer given two threads, as on a small machine; however the program is ended, it ends
// within seconds of the request, with the exit status of any other end.
TEST_F(VantorelProgramTest, AHeavyWorldEndsWithinSecondsOfEscapeTheCloseBoxOrTerm) {
    // Frames come while the model loads, drawn without it; once it is in, a frame takes far
    // longer than this, so no frame ending within it shows one in flight.
    constexpr auto drawing = std::chrono::seconds(2);
    constexpr double allowedSeconds = 5.0;
    // Counts the frame rate reports printed so far. They serve as a sign from outside the program
    // that frames are still being finished.
    const auto reports = [](const std::string& output) {
        std::size_t count = 0;
        for (std::size_t at = output.find("FPS: "); at != std::string::npos;
             at = output.find("FPS: ", at + 1)) {
            ++count;
        }
        return count;
    };
    const std::string world = WriteHeavyWorld(scratch.Path() / "heavy");
    // Read by llvmpipe, Mesa's software renderer, for its number of threads. The program inherits
    // the environment of this process, so the setting reaches it through ProgramRun.
    const std::string threads = "LP_NUM_THREADS=2";
    putenv(const_cast<char*>(threads.c_str()));
    const std::vector<std::pair<std::string, std::function<void(ProgramRun&, Window)>>> endings = {
        {"Escape", [&](ProgramRun&, Window) { Xdotool("key Escape"); }},
        {"the close box", [&](ProgramRun&, Window window) { client->RequestClose(window); }},
        {"SIGTERM", [&](ProgramRun& run, Window) { run.Signal(SIGTERM); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        auto program = Start({world});
        const Window window = client->WaitForWindow("Vantorel");
        ASSERT_NE(window, 0u) << program->Errors();
        Focus(window);
        ASSERT_TRUE(Eventually(
            [&] { return program->Output().find("Models loaded in ") != std::string::npos; },
            programSeconds))
            << program->Errors();
        // The frames begun before the model was in may still end and report.
        std::this_thread::sleep_for(drawing);
        // Counted twice, two seconds apart. Equal counts mean that no frame was reported in
        // between, so the request below meets the program in the middle of a long frame. If the
        // count grew, the test could prove nothing and stops here.
        const std::size_t reported = reports(program->Output());
        std::this_thread::sleep_for(drawing);
        ASSERT_EQ(reports(program->Output()), reported)
            << "frames of the heavy world still end: it is not heavy enough to test";
        // The clock starts before the request is sent, so the time xdotool takes counts as well.
        const auto asked = std::chrono::steady_clock::now();
        end(*program, window);
        // The wait allows far more than the 5 seconds checked below, so that a slow end is
        // reported with the time it took and not just as a wait that ran out.
        ASSERT_TRUE(program->WaitForExit(programSeconds));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - asked;
        std::cout << "The heavy world ended " << took.count() << " s after " << name << std::endl;
        EXPECT_LT(took.count(), allowedSeconds);
        EXPECT_EQ(program->ExitCode(), 0);
        EXPECT_EQ(program->Errors(), "");
    }
    unsetenv("LP_NUM_THREADS");
}

TEST_F(VantorelProgramTest, FlightsOfAnotherWorldOrDamagedOnesEndWithOneFatalErrorLine) {
    const std::string world = ExampleWorld("surroundings.tsy");
    const std::string other = ExampleWorld("fades.tsy");
    const std::string folder = FlightFolder();
    const std::string header = FlightFile::HeaderText(1, "fades.tsy", 0x0123456789abcdef);
    // The header names fades.tsy, and the flight is replayed on that very world, but the digest in
    // it is made up. The refusal must therefore come from the digest and not from the name.
    const std::string foreign = folder + "/foreign.flight";
    std::ofstream(foreign) << header << "frame 0.1 - 0 0 1024 768\n";
    const std::string damaged = folder + "/damaged.flight";
    std::ofstream(damaged) << header << "frame 0.1 - 0 0 1024 768\nframe 0.1 W";
    const std::string missing = folder + "/missing.flight";
    const std::string square = folder + "/square.flight";
    // A sound flight of a single frame with the true digest, so what goes wrong in its two cases
    // comes from the options. 640x640 is square while 1024x768 and 2048x1536 are both 4:3, and a
    // range from 2 begins after the only frame.
    std::ofstream(square) << FlightFile::HeaderText(1, "surroundings.tsy", WorldDigest(world))
                          << "frame 0.1 - 0 0 1024 768\n";
    const struct {
        std::string flight;
        std::string world;
        std::string error;
        std::vector<std::string> options = {};
    } cases[] = {
        {foreign, other,
         "This flight was recorded on another world: 'fades.tsy' with digest 0123456789abcdef, "
         "but '" +
             other + "' has digest "},
        {damaged, world,
         "Flight file '" + damaged +
             "', line 6: the line is cut short: the file ends before its line break\n"},
        {missing, world,
         "Cannot read the flight file '" + missing + "': No such file or directory\n"},
        {square,
         world,
         "--size 640x640 does not have the shape of the flight's pictures (1024x768): choose one "
         "of the same proportions, such as 2048x1536\n",
         {"--frames-out", folder + "/unused", "--size", "640x640"}},
        {square,
         world,
         "--range 2-9 starts after the flight's last frame, 1\n",
         {"--video", folder + "/unused.mp4", "--range", "2-9"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--replay", c.flight, c.world};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ProgramRun program(arguments, server.Name());
        ASSERT_TRUE(program.WaitForExit(programSeconds));
        // A replay is a batch run, and one that cannot start has replayed nothing.
        EXPECT_EQ(program.ExitCode(), 1);
        // The world is announced before the flight is refused, even when the flight file does not
        // exist.
        EXPECT_EQ(program.Output(), "Loading '" + c.world + "'\n");
        const std::string errors = program.Errors();
        // Only the start is compared, as the first case leaves out the world's real digest at its
        // end. The count of line breaks then makes sure that the rest stays on the same line.
        EXPECT_EQ(errors.rfind("FATAL ERROR: " + c.error, 0), 0u) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

// Does without the fixture, because it needs a server of its own, started with the GLX extension
// turned off so that no OpenGL context can be made.
TEST(VantorelWithoutOpenGLTest, RunsOnWithoutDrawingAndSaysSo) {
    VirtualDisplay server({"-extension", "GLX"});
    if (!server.IsRunning()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    ProgramRun program({"--frames", "5", ExampleWorld("self-similar.tsy")}, server.Name());
    ASSERT_TRUE(program.WaitForExit(programSeconds));
    // The five frames are still counted to their end without being drawn, and as no picture was
    // asked for, the run ends with 0 and tells of the trouble only in its error output.
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_NE(program.Errors().find("Error: no OpenGL context could be made"), std::string::npos)
        << program.Errors();
}

}  // namespace
