#include "Eventually.h"
#include "ProgramRun.h"
#include "VirtualDisplay.h"
#include "WindowPictures.h"
#include "XClient.h"
#include "editor/core/EditorOptions.h"
#include "editor/core/EditorText.h"
#include "editor/core/RecoveryCopy.h"
#include "foundation/Exceptions.h"
#include "math/Matrix.h"
#include "tests/support/SourceFolders.h"
#include "tests/world/ScratchFolder.h"
#include "world/ToolWorldDefinition.h"
#include "world/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Window = XClient::Window;

constexpr double programSeconds = 60.0;
// An empty canvas has one colour; a drawn world has many.
constexpr std::size_t drawnColours = 8;
// Where the main frame's menus sit: the frame opens at the screen's corner (there is no window
// manager to place it), and the menu bar is its first row.
constexpr int fileMenuX = 19;
// The File menu's entries, counted from 1 as ChooseMenuItem takes them (separators are
// skipped by the keys).
constexpr int openItem = 2;
constexpr int saveItem = 4;
constexpr int saveAsItem = 5;
constexpr int viewMenuX = 102;
constexpr int menuY = 12;
// Where the symbol list's first entry and the symbol panel's controls sit in the 800 by 600
// frame.
const std::string cubeEntry = "40 74";
const std::string modelButton = "578 56";
const std::string thresholdButton = "650 110";
const std::string secondProduction = "400 206";
const std::string addButton = "406 563";
const std::string removeButton = "504 563";
const std::string orbEntry = "40 98";
const std::string firstProduction = "400 182";
// Inside the production editor and its add dialog, from their top left corners.
const std::string firstChild = "600 115";
const std::string addChildButton = "568 199";
const std::string positionFields[3] = {"614 288", "614 325", "614 362"};
const std::string setPositionButton = "602 402";
const std::string resetRotationButton = "723 394";
const std::string fadeBox = "657 54";
const std::string pyramidEntry = "100 90";
const std::string okayButton = "111 373";

// One of the production editor's four views as its window shows it: the box of its grey
// background within its quarter of the window, and what is drawn there.
struct ViewArea {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    std::size_t grey = 0;
    std::size_t white = 0;
    std::size_t magenta = 0;

    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
    std::size_t Area() const {
        return static_cast<std::size_t>(std::max(0, right - left + 1)) *
               static_cast<std::size_t>(std::max(0, bottom - top + 1));
    }
};

constexpr std::uint32_t viewGrey = 0x999999;
constexpr std::uint32_t boxWhite = 0xFFFFFF;
constexpr std::uint32_t selectedMagenta = 0xFF00FF;
// The orb in the middle of the example's cube production; the eight cubes fill its corners.
constexpr std::size_t orb = 8;

// The views in grid order (top left, top right, bottom left, bottom right).
// The four views fill a two-by-two grid beside the dialog's controls: the grid is where the
// views' grey is, and each view is the grey of one quarter of it.
std::array<ViewArea, 4> ViewAreas(const WindowPixels& pixels, int width) {
    const int height = width > 0 ? static_cast<int>(pixels.size()) / width : 0;
    ViewArea grid;
    grid.left = width;
    grid.top = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixels[static_cast<std::size_t>(y) * width + x] == viewGrey) {
                grid.left = std::min(grid.left, x);
                grid.top = std::min(grid.top, y);
                grid.right = std::max(grid.right, x);
                grid.bottom = std::max(grid.bottom, y);
            }
        }
    }
    std::array<ViewArea, 4> views;
    for (ViewArea& view : views) {
        view.left = width;
        view.top = height;
    }
    for (int y = grid.top; y <= grid.bottom; ++y) {
        for (int x = grid.left; x <= grid.right; ++x) {
            ViewArea& view = views[(y > grid.CentreY()) * 2 + (x > grid.CentreX())];
            const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
            view.white += pixel == boxWhite;
            view.magenta += pixel == selectedMagenta;
            if (pixel == viewGrey) {
                ++view.grey;
                view.left = std::min(view.left, x);
                view.top = std::min(view.top, y);
                view.right = std::max(view.right, x);
                view.bottom = std::max(view.bottom, y);
            }
        }
    }
    return views;
}

// Grey all round, and the boxes' white lines in between.
bool ShowsBoxes(const ViewArea& view) {
    return view.Area() > 10000 && view.grey > view.Area() / 4 && view.white > 50;
}

std::size_t MagentaPixels(const std::array<ViewArea, 4>& views) {
    std::size_t magenta = 0;
    for (const ViewArea& view : views) {
        magenta += view.magenta;
    }
    return magenta;
}

// The children of the Cube symbol's production as the world file stores them.
std::vector<Transform> CubeChildren(const fs::path& file) {
    ToolWorldDefinition world(nullptr, file);
    const ToolSymbol* cube = world.FindSymbol("Cube");
    if (cube == nullptr || cube->EngineSymbol()->OwnProductions().empty()) {
        return {};
    }
    return world.ToolProductionOf(cube->EngineSymbol()->OwnProductions().front())->Transforms();
}

// The corners of a child's cube in its parent's space.
std::array<Vector4, 8> Corners(const Transform& transform) {
    const Matrix4 matrix = transform.ToMatrix();
    std::array<Vector4, 8> corners;
    for (int corner = 0; corner < 8; ++corner) {
        corners[corner] =
            matrix * Vector4{static_cast<float>(corner & 1), static_cast<float>((corner >> 1) & 1),
                             static_cast<float>((corner >> 2) & 1), 1.0f};
    }
    return corners;
}

std::vector<char> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OstrevanProgramTest : public testing::Test {
protected:
    void SetUp() override {
        if (!server.IsRunning()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        // The editor's recovery copies go to the test's folder, not the user's.
        setenv("XDG_STATE_HOME", (folder.Path() / "state").c_str(), 1);
        client = std::make_unique<XClient>(server.Name());
        ASSERT_TRUE(client->IsConnected());
    }

    void TearDown() override { program.reset(); }

    // Starts the editor on the world file (or on none) and waits for its main window, which
    // gets the keyboard.
    void StartOn(const fs::path& world = {}) {
        program = std::make_unique<ProgramRun>(
            OSTREVAN_PROGRAM,
            world.empty() ? std::vector<std::string>{} : std::vector<std::string>{world.string()},
            server.Name());
        window = client->WaitForWindow(
            EditorText::FrameTitle(world.empty() ? std::nullopt : std::optional<fs::path>(world)));
        ASSERT_NE(window, 0u) << program->Errors();
        Focus(window);
    }

    // Selects the symbol list's entry at `entry` and waits for the symbol's panel to show.
    void ShowSymbolPanel(const std::string& entry, const std::string& symbol) {
        const WindowPixels empty = DrawnPixels(window);
        Xdotool("mousemove " + entry + " click 1");
        ASSERT_TRUE(ChangesFrom(window, empty)) << "selecting " << symbol << " showed no panel";
    }

    // A copy of the example world with its models, in the test's own folder.
    fs::path ExampleWorldCopy(const std::string& name) {
        const fs::path examples = ExampleWorldsFolder();
        if (!fs::exists(folder.Path() / "models")) {
            fs::copy(examples / "models", folder.Path() / "models", fs::copy_options::recursive);
        }
        fs::copy_file(examples / name, folder.Path() / name);
        return folder.Path() / name;
    }

    // Real X input events, as a user's keyboard and mouse make them.
    void Xdotool(const std::string& arguments) {
        const std::string command = "DISPLAY=" + server.Name() + " xdotool " + arguments;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // A click at a point of `window`, counted from its top left corner.
    void ClickIn(Window window, const std::string& point, const std::string& then = "") {
        Xdotool("mousemove --window " + std::to_string(window) + " " + point +
                " click 1 sleep 0.5" + then);
    }

    void Focus(Window window) { Xdotool("windowfocus --sync " + std::to_string(window)); }

    // Opens a menu of the main frame with a click and chooses its `item`th entry (from 1).
    void ChooseMenuItem(int menuX, int item) {
        Xdotool("mousemove " + std::to_string(menuX) + " " + std::to_string(menuY) +
                " click 1 sleep 0.5");
        std::string keys = "key --delay 100";
        for (int i = 0; i < item; ++i) {
            keys += " Down";
        }
        Xdotool(keys + " Return");
    }

    // Answers the file dialog titled `title` by typing `path` where the dialog takes a name.
    void AnswerFileDialog(const std::string& title, const fs::path& path) {
        const Window dialog = client->WaitForWindow(title);
        ASSERT_NE(dialog, 0u) << "no dialog \"" << title << "\"";
        Focus(dialog);
        // Typing a path that starts with "/" opens the dialog's location field.
        Xdotool("sleep 0.5 key ctrl+a type --delay 20 '" + path.string() + "'");
        Xdotool("sleep 0.5 key Return");
        EXPECT_TRUE(Eventually([&] { return client->FindWindow(title) == 0; }));
    }

    // Two grabs a second and a half apart that agree show the frame drawn after the last input.
    WindowPixels DrawnPixels(Window window) {
        return ::DrawnPixels(*client, window, drawnColours, programSeconds,
                             std::chrono::milliseconds(1500));
    }

    bool ChangesFrom(Window window, const WindowPixels& before, double seconds = programSeconds) {
        return ::ChangesFrom(*client, window, before, seconds);
    }

    std::array<ViewArea, 4> ViewsOf(Window window) {
        return ViewAreas(client->Pixels(window), client->GetSize(window).width);
    }

    // A left click at a point of the window, spaced from any earlier click so that the two do
    // not make a double click.
    void ClickIn(Window window, int x, int y) {
        Xdotool("sleep 0.7 mousemove --window " + std::to_string(window) + " " + std::to_string(x) +
                " " + std::to_string(y) + " click 1");
    }

    // The part of the window's picture a view covers.
    WindowPixels ViewPixels(Window window, const ViewArea& view) {
        const WindowPixels pixels = client->Pixels(window);
        const int width = client->GetSize(window).width;
        WindowPixels area;
        for (int y = view.top; y <= view.bottom; ++y) {
            for (int x = view.left; x <= view.right; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * width + x;
                area.push_back(at < pixels.size() ? pixels[at] : 0);
            }
        }
        return area;
    }

    // A drag with mouse button `button` in steps between points of the window, with `key` held
    // if it is not empty.
    void Drag(Window window, int button, const std::string& key, int fromX, int fromY, int toX,
              int toY) {
        const std::string to = "mousemove --window " + std::to_string(window) + " ";
        std::string command =
            "sleep 0.7 " + to + std::to_string(fromX) + " " + std::to_string(fromY) + " sleep 0.2";
        if (!key.empty()) {
            command += " keydown " + key;
        }
        command += " mousedown " + std::to_string(button);
        constexpr int steps = 8;
        for (int i = 1; i <= steps; ++i) {
            command += " sleep 0.05 " + to + std::to_string(fromX + (toX - fromX) * i / steps) +
                       " " + std::to_string(fromY + (toY - fromY) * i / steps);
        }
        command += " sleep 0.2 mouseup " + std::to_string(button);
        if (!key.empty()) {
            command += " keyup " + key;
        }
        Xdotool(command);
    }

    // Types a new threshold for the symbol whose panel shows. The threshold dialog starts with
    // the label's text: a 5 typed after it gives 0.025 only if the label read 0.02.
    void AppendToThreshold() {
        Xdotool("sleep 0.7 mousemove " + thresholdButton + " click 1");
        const Window threshold = client->WaitForWindow(EditorText::thresholdTitle);
        ASSERT_NE(threshold, 0u) << program->Errors();
        Focus(threshold);
        Xdotool("sleep 0.3 key End type 5");
        Xdotool("sleep 0.3 key Return");
        ASSERT_TRUE(
            Eventually([&] { return client->FindWindow(EditorText::thresholdTitle) == 0; }));
    }

    // The title of the main window while `world` has unsaved changes, and after.
    static std::string Modified(const fs::path& world) {
        return EditorText::FrameTitle(world, true);
    }
    static std::string Saved(const fs::path& world) { return EditorText::FrameTitle(world); }

    void CloseAndExpectCleanEnd(ProgramRun& program, Window mainWindow) {
        client->RequestClose(mainWindow);
        ASSERT_TRUE(program.WaitForExit(programSeconds)) << program.Errors();
        EXPECT_EQ(program.ExitCode(), 0) << program.Errors();
    }

    VirtualDisplay server;
    std::unique_ptr<XClient> client;
    // Declared before the program, which works in it, so that it goes after the program.
    ScratchFolder folder{"ostrevan-e2e"};
    // The editor started by StartOn, and its main window.
    std::unique_ptr<ProgramRun> program;
    Window window = 0;
};

TEST_F(OstrevanProgramTest, StartsUntitledAt800By600WithItsIconAndTheCloseButtonEndsIt) {
    ASSERT_NO_FATAL_FAILURE(StartOn());
    EXPECT_TRUE(client->WaitForSize(window, 800, 600));
    EXPECT_GT(client->IconSize(window).width, 0) << "the window has no icon";
    CloseAndExpectCleanEnd(*program, window);
}

TEST_F(OstrevanProgramTest, HelpAndABadCommandLineSaySoWithoutAWindow) {
    ProgramRun help(OSTREVAN_PROGRAM, {"--help"}, "");
    ASSERT_TRUE(help.WaitForExit(programSeconds));
    EXPECT_EQ(help.ExitCode(), 0);
    EXPECT_EQ(help.Output(), EditorOptions::Usage());

    ProgramRun bad(OSTREVAN_PROGRAM, {"--frames"}, "");
    ASSERT_TRUE(bad.WaitForExit(programSeconds));
    EXPECT_EQ(bad.ExitCode(), 255);
    std::string refusal;
    try {
        EditorOptions::Parse({"--frames"});
    } catch (const GeneralException& error) {
        refusal = error.what();
    }
    ASSERT_FALSE(refusal.empty());
    EXPECT_EQ(bad.Errors(), refusal + "\n" + EditorOptions::Usage());

    // Without a display: one line and status 1, not the toolkit's assertions.
    for (const char* display : {"", ":9999"}) {
        const std::string line = EditorText::NoDisplayLine(display);
        ProgramRun headless(OSTREVAN_PROGRAM, {}, display);
        ASSERT_TRUE(headless.WaitForExit(programSeconds));
        EXPECT_EQ(headless.ExitCode(), 1);
        EXPECT_EQ(headless.Errors(), line);
    }
}

TEST_F(OstrevanProgramTest, OpenThenSaveAsWritesTheSameBytes) {
    const fs::path world = ExampleWorldCopy("self-similar.tsy");
    ASSERT_NO_FATAL_FAILURE(StartOn());

    ChooseMenuItem(fileMenuX, openItem);
    AnswerFileDialog(EditorText::openTitle, world);
    const Window opened = client->WaitForWindow(Saved(world));
    ASSERT_NE(opened, 0u) << program->Errors();

    const fs::path copy = folder.Path() / "saved-again.tsy";
    Focus(opened);
    ChooseMenuItem(fileMenuX, saveAsItem);
    AnswerFileDialog(EditorText::saveAsTitle, copy);
    ASSERT_NE(client->WaitForWindow(Saved(copy)), 0u) << program->Errors();
    EXPECT_TRUE(
        Eventually([&] { return fs::exists(copy) && ReadBytes(copy) == ReadBytes(world); }));

    CloseAndExpectCleanEnd(*program, opened);
}

TEST_F(OstrevanProgramTest, PreviewDrawsTheWorldTurnsOnlyWhileDraggingMovesWithWAndEndsOnEscape) {
    // The lightest example world: the software renderer draws it many times a second, so a
    // picture that stays the same really is one the view does not change.
    const fs::path world = ExampleWorldCopy("surroundings.tsy");
    ASSERT_NO_FATAL_FAILURE(StartOn(world));

    ChooseMenuItem(viewMenuX, 1);
    const Window preview = client->WaitForWindow(EditorText::previewTitle);
    ASSERT_NE(preview, 0u) << program->Errors();
    Focus(preview);
    const WindowPixels start = DrawnPixels(preview);
    ASSERT_GT(ColourCount(start), drawnColours) << "the preview is blank";

    // The pointer over the canvas without a button: the view stays.
    Xdotool(
        "mousemove 400 300 sleep 0.2 mousemove_relative -- 120 -80 sleep 0.2 "
        "mousemove_relative -- -60 90");
    EXPECT_FALSE(ChangesFrom(preview, start, 5.0)) << "moving the mouse without a button turned";

    Xdotool(
        "mousemove 400 300 mousedown 1 sleep 0.2 mousemove_relative -- 60 0 sleep 0.2 "
        "mousemove_relative -- 60 40 sleep 0.2 mouseup 1");
    EXPECT_TRUE(ChangesFrom(preview, start)) << "dragging with the left button turned nothing";

    const WindowPixels turned = DrawnPixels(preview);
    Xdotool("keydown w sleep 2 keyup w");
    EXPECT_TRUE(ChangesFrom(preview, turned)) << "holding W changed nothing";

    Xdotool("key Escape");
    EXPECT_TRUE(Eventually([&] { return client->FindWindow(EditorText::previewTitle) == 0; }))
        << "Escape left the preview open";
    // The editor goes on: its window is still there and still answers.
    Focus(window);
    ChooseMenuItem(viewMenuX, 1);
    const Window again = client->WaitForWindow(EditorText::previewTitle);
    ASSERT_NE(again, 0u) << program->Errors();
    Focus(again);
    Xdotool("key Escape");
    EXPECT_TRUE(Eventually([&] { return client->FindWindow(EditorText::previewTitle) == 0; }));

    CloseAndExpectCleanEnd(*program, window);
}

TEST_F(OstrevanProgramTest, ChangesMadeInTheSymbolPanelAreSavedAndReadBack) {
    const fs::path world = ExampleWorldCopy("self-similar.tsy");
    const std::vector<char> original = ReadBytes(world);
    ASSERT_NO_FATAL_FAILURE(StartOn(world));

    // Cube stands first in the symbol list; selecting it fills the right half with its panel.
    ASSERT_NO_FATAL_FAILURE(ShowSymbolPanel(cubeEntry, "Cube"));

    ASSERT_NO_FATAL_FAILURE(AppendToThreshold());

    Focus(window);
    Xdotool("sleep 0.7 mousemove " + modelButton + " click 1");
    AnswerFileDialog(EditorText::chooseModelTitle, folder.Path() / "models" / "orb.obj");

    // Two new productions, then the first of them (the list's second entry) removed again.
    Focus(window);
    Xdotool("sleep 0.7 mousemove " + addButton + " click 1 sleep 0.7 click 1 sleep 0.7");
    Xdotool("mousemove " + secondProduction + " click 1 sleep 0.7");
    Xdotool("mousemove " + removeButton + " click 1 sleep 0.7");

    ChooseMenuItem(fileMenuX, saveItem);
    ASSERT_TRUE(Eventually([&] { return ReadBytes(world) != original; })) << "Save wrote nothing";
    CloseAndExpectCleanEnd(*program, window);

    ToolWorldDefinition saved(nullptr, world);
    const ToolSymbol* cube = saved.FindSymbol("Cube");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->EngineSymbol()->Threshold(), 0.025f);
    ASSERT_NE(cube->GetModelInfo(), nullptr);
    EXPECT_EQ(cube->GetModelInfo()->path.lexically_normal(),
              (folder.Path() / "models" / "orb.obj").lexically_normal());
    const std::vector<Production*>& productions = cube->EngineSymbol()->OwnProductions();
    ASSERT_EQ(productions.size(), 2u);
    EXPECT_EQ(productions[0]->Children().size(), 9u);
    EXPECT_TRUE(productions[1]->Children().empty());
    EXPECT_EQ(productions[1]->Fade(), FadeType::NoFade);
    // The other symbols are as they were.
    EXPECT_EQ(saved.FindSymbol("Pyramid")->EngineSymbol()->Threshold(), 0.03f);
    EXPECT_EQ(saved.Productions().size(), 4u);
}

// A person's round in the production editor: open Orb's production, turn its first child
// square, add a Pyramid and type where it goes, change the fade, close, save.
TEST_F(OstrevanProgramTest, ChangesMadeInTheProductionEditorAreSavedAndReadBack) {
    const fs::path world = ExampleWorldCopy("self-similar.tsy");
    const ToolWorldDefinition before(nullptr, world);
    const auto orbProduction = [](const ToolWorldDefinition& w) {
        return w.ToolProductionOf(w.FindSymbol("Orb")->EngineSymbol()->OwnProductions().front());
    };
    const ToolProduction* original = orbProduction(before);
    ASSERT_NE(original->Transforms()[0].rotation[3], 1.0f) << "the first child starts turned";
    const int fade = original->EngineProduction()->Fade();
    const int chosenFade = fade == FadeInAndOut ? FadeIn : FadeInAndOut;

    ASSERT_NO_FATAL_FAILURE(StartOn(world));
    ASSERT_NO_FATAL_FAILURE(ShowSymbolPanel(orbEntry, "Orb"));
    Xdotool("sleep 0.7 mousemove " + firstProduction + " click --repeat 2 --delay 80 1");
    const Window editor = client->WaitForWindow(EditorText::productionEditorTitle);
    ASSERT_NE(editor, 0u) << program->Errors();
    Focus(editor);
    Xdotool("sleep 1");

    ClickIn(editor, firstChild);
    ClickIn(editor, resetRotationButton);

    ClickIn(editor, addChildButton);
    const Window add = client->WaitForWindow(EditorText::addChildTitle);
    ASSERT_NE(add, 0u) << program->Errors();
    ClickIn(add, pyramidEntry);
    ClickIn(add, okayButton);
    ASSERT_TRUE(Eventually([&] { return client->FindWindow(EditorText::addChildTitle) == 0; }));

    // The new child is the last: End in the list selects it.
    ClickIn(editor, firstChild, " key End sleep 0.5");
    const char* typed[3] = {"0.3", "0.7", ".5"};
    for (int axis = 0; axis < 3; ++axis) {
        ClickIn(editor, positionFields[axis],
                " key ctrl+a type --delay 50 '" + std::string(typed[axis]) + "'");
    }
    ClickIn(editor, setPositionButton);

    // The fade box opens its list at the current entry; the arrow keys walk to the chosen one.
    const std::string arrow = chosenFade > fade ? " Down" : " Up";
    std::string keys = " key --delay 100";
    for (int step = 0; step < std::abs(chosenFade - fade); ++step) {
        keys += arrow;
    }
    ClickIn(editor, fadeBox, keys + " Return sleep 0.5");

    client->RequestClose(editor);
    ASSERT_TRUE(
        Eventually([&] { return client->FindWindow(EditorText::productionEditorTitle) == 0; }));
    Focus(window);
    const std::vector<char> originalBytes = ReadBytes(world);
    ChooseMenuItem(fileMenuX, saveItem);
    ASSERT_TRUE(Eventually([&] { return ReadBytes(world) != originalBytes; }))
        << "Save wrote nothing";
    CloseAndExpectCleanEnd(*program, window);

    const ToolWorldDefinition saved(nullptr, world);
    const ToolProduction* edited = orbProduction(saved);
    EXPECT_EQ(static_cast<int>(edited->EngineProduction()->Fade()), chosenFade);
    const auto& children = edited->EngineProduction()->Children();
    ASSERT_EQ(children.size(), original->Transforms().size() + 1);
    EXPECT_EQ(saved.SymbolName(saved.ToolSymbolOf(children.back().symbol)), "Pyramid");

    const Transform& squared = edited->Transforms()[0];
    EXPECT_NEAR(std::abs(squared.rotation[3]), 1.0f, 1e-6f);
    EXPECT_EQ(squared.translation, original->Transforms()[0].translation);
    EXPECT_EQ(squared.scale, original->Transforms()[0].scale);

    const Transform& added = edited->Transforms().back();
    EXPECT_FLOAT_EQ(added.translation[0], 0.3f);
    EXPECT_FLOAT_EQ(added.translation[1], 0.7f);
    EXPECT_FLOAT_EQ(added.translation[2], 0.5f);
    EXPECT_EQ(added.scale, Transform{}.scale);
    EXPECT_EQ(added.rotation, Transform{}.rotation);
    // The children between are as they were.
    for (std::size_t i = 1; i < original->Transforms().size(); ++i) {
        EXPECT_EQ(edited->Transforms()[i], original->Transforms()[i]) << i;
    }
}

TEST_F(OstrevanProgramTest, ChildDraggedInTheProductionEditorStaysInItsCubeAndIsSaved) {
    const fs::path world = ExampleWorldCopy("self-similar.tsy");
    const std::vector<Transform> original = CubeChildren(world);
    ASSERT_EQ(original.size(), 9u);
    ASSERT_NO_FATAL_FAILURE(StartOn(world));

    ASSERT_NO_FATAL_FAILURE(ShowSymbolPanel(cubeEntry, "Cube"));
    Xdotool("sleep 0.7 mousemove " + firstProduction + " click --repeat 2 --delay 80 1");
    const Window editor = client->WaitForWindow(EditorText::productionEditorTitle);
    ASSERT_NE(editor, 0u) << "double-clicking the production opened no editor" << program->Errors();
    Focus(editor);

    std::array<ViewArea, 4> views;
    ASSERT_TRUE(Eventually(
        [&] {
            views = ViewsOf(editor);
            return std::all_of(views.begin(), views.end(), ShowsBoxes);
        },
        programSeconds))
        << "the four views do not all show boxes on grey";
    EXPECT_EQ(MagentaPixels(views), 0u) << "a box is selected before any click";

    // A left drag orbits the perspective view and a double click brings back its home view: the
    // very picture it first showed. Both start on empty space, where a click selects nothing.
    const ViewArea perspective = views[0];
    WindowPixels home = ViewPixels(editor, perspective);
    ASSERT_TRUE(Eventually([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        WindowPixels now = ViewPixels(editor, perspective);
        const bool settled = now == home;
        home = std::move(now);
        return settled;
    }));
    const int cornerX = perspective.left + 6;
    const int cornerY = perspective.top + 6;
    Drag(editor, 1, "", cornerX, cornerY, cornerX + 80, cornerY + 40);
    EXPECT_TRUE(Eventually([&] { return ViewPixels(editor, perspective) != home; }))
        << "a left drag did not orbit the perspective view";
    Xdotool("sleep 0.7 mousemove --window " + std::to_string(editor) + " " +
            std::to_string(cornerX) + " " + std::to_string(cornerY) +
            " click --repeat 2 --delay 80 1");
    EXPECT_TRUE(Eventually([&] { return ViewPixels(editor, perspective) == home; }))
        << "a double click did not restore the home view";

    // View 1 looks up from below with +x to the right; the orb sits in its middle.
    const ViewArea below = views[1];
    ClickIn(editor, below.CentreX(), below.CentreY());
    EXPECT_TRUE(Eventually([&] { return ViewsOf(editor)[1].magenta > 50; }))
        << "clicking the orb did not turn its box magenta";
    ClickIn(editor, below.left + 6, below.top + 6);
    EXPECT_TRUE(Eventually([&] { return MagentaPixels(ViewsOf(editor)) == 0; }))
        << "clicking empty space kept a box selected";
    ClickIn(editor, below.CentreX(), below.CentreY());
    ASSERT_TRUE(Eventually([&] { return ViewsOf(editor)[1].magenta > 50; }));

    // Turned and then enlarged in view 2 while the orb has room all round: a larger child has
    // less room to turn. A drag out from the centre by a quarter of the view's width enlarges
    // by 2^(1/4).
    const ViewArea side = views[2];
    Drag(editor, 3, "", side.CentreX() - 60, side.CentreY() - 40, side.CentreX() + 80,
         side.CentreY() + 30);
    Drag(editor, 3, "ctrl", side.CentreX(), side.CentreY(),
         side.CentreX() + (side.right - side.left) / 4, side.CentreY());
    // Carried far past the window's right edge: the orb stops where it touches x = 1.
    Drag(editor, 3, "shift", below.CentreX(), below.CentreY(), below.right + 2000, below.CentreY());

    client->RequestClose(editor);
    ASSERT_TRUE(Eventually([&] {
        return client->FindWindow(EditorText::productionEditorTitle) == 0;
    })) << "the production editor did not close";
    const std::vector<char> before = ReadBytes(world);
    Focus(window);
    ChooseMenuItem(fileMenuX, saveItem);
    ASSERT_TRUE(Eventually([&] { return ReadBytes(world) != before; })) << "Save wrote nothing";
    CloseAndExpectCleanEnd(*program, window);

    const std::vector<Transform> saved = CubeChildren(world);
    ASSERT_EQ(saved.size(), original.size());
    constexpr float tolerance = 1e-4f;
    for (std::size_t child = 0; child < saved.size(); ++child) {
        SCOPED_TRACE(child);
        for (const Vector4& corner : Corners(saved[child])) {
            for (const float coordinate : {corner.x, corner.y, corner.z}) {
                EXPECT_GE(coordinate, -tolerance);
                EXPECT_LE(coordinate, 1.0f + tolerance);
            }
        }
        if (child != orb) {
            EXPECT_EQ(saved[child], original[child]) << "a child that was not dragged changed";
        }
    }
    const Transform& dragged = saved[orb];
    EXPECT_LT(std::abs(dragged.rotation[3]), 0.9999f) << "the orb did not turn";
    EXPECT_NEAR(dragged.scale, original[orb].scale * std::pow(2.0f, 0.25f), 0.02f)
        << "the orb was not enlarged";
    EXPECT_GT(dragged.translation[0], original[orb].translation[0] + 0.05f)
        << "the orb did not move";
    const std::array<Vector4, 8> corners = Corners(dragged);
    const float farthest =
        std::max_element(corners.begin(), corners.end(), [](const Vector4& a, const Vector4& b) {
            return a.x < b.x;
        })->x;
    EXPECT_NEAR(farthest, 1.0f, 1e-3f) << "the orb does not touch the face x = 1";
    EXPECT_NEAR(dragged.translation[1], original[orb].translation[1], 1e-5f);
    EXPECT_NEAR(dragged.translation[2], original[orb].translation[2], 1e-5f);
}

float CubeThreshold(const fs::path& file) {
    return ToolWorldDefinition(nullptr, file).FindSymbol("Cube")->EngineSymbol()->Threshold();
}

TEST_F(OstrevanProgramTest, AChangeUndoneWithCtrlZSavesTheOriginalBytesAndRedoBringsItBack) {
    const fs::path world = ExampleWorldCopy("self-similar.tsy");
    const std::vector<char> original = ReadBytes(world);
    ASSERT_NO_FATAL_FAILURE(StartOn(world));
    ASSERT_NO_FATAL_FAILURE(ShowSymbolPanel(cubeEntry, "Cube"));
    ASSERT_NO_FATAL_FAILURE(AppendToThreshold());
    Focus(window);
    ASSERT_NE(client->WaitForWindow(Modified(world)), 0u) << "no * in the title";

    Xdotool("sleep 0.5 key ctrl+z");
    ASSERT_NE(client->WaitForWindow(Saved(world)), 0u) << "undoing left the world modified";
    Xdotool("sleep 0.5 key ctrl+s sleep 1");
    EXPECT_EQ(ReadBytes(world), original);

    Xdotool("sleep 0.5 key ctrl+shift+z");
    ASSERT_NE(client->WaitForWindow(Modified(world)), 0u) << "redoing changed nothing";
    Xdotool("sleep 0.5 key ctrl+s");
    ASSERT_NE(client->WaitForWindow(Saved(world)), 0u);
    EXPECT_TRUE(Eventually([&] { return ReadBytes(world) != original; }));
    EXPECT_EQ(CubeThreshold(world), 0.025f);
    CloseAndExpectCleanEnd(*program, window);
}

TEST_F(OstrevanProgramTest, ADragInTheProductionEditorIsUndoneWithCtrlZ) {
    const fs::path world = ExampleWorldCopy("self-similar.tsy");
    const std::vector<char> original = ReadBytes(world);
    ASSERT_NO_FATAL_FAILURE(StartOn(world));
    ASSERT_NO_FATAL_FAILURE(ShowSymbolPanel(cubeEntry, "Cube"));
    Xdotool("sleep 0.7 mousemove " + firstProduction + " click --repeat 2 --delay 80 1");
    const Window editor = client->WaitForWindow(EditorText::productionEditorTitle);
    ASSERT_NE(editor, 0u) << program->Errors();
    Focus(editor);
    std::array<ViewArea, 4> views;
    ASSERT_TRUE(Eventually(
        [&] {
            views = ViewsOf(editor);
            return std::all_of(views.begin(), views.end(), ShowsBoxes);
        },
        programSeconds));
    const ViewArea below = views[1];
    ClickIn(editor, below.CentreX(), below.CentreY());
    ASSERT_TRUE(Eventually([&] { return ViewsOf(editor)[1].magenta > 50; }));

    Drag(editor, 3, "shift", below.CentreX(), below.CentreY(), below.CentreX() + 60,
         below.CentreY());
    ASSERT_NE(client->WaitForWindow(Modified(world)), 0u) << "the drag changed nothing";
    Focus(editor);
    Xdotool("sleep 0.5 key ctrl+z");
    ASSERT_NE(client->WaitForWindow(Saved(world)), 0u) << "one Ctrl+Z did not undo the drag";

    client->RequestClose(editor);
    ASSERT_TRUE(
        Eventually([&] { return client->FindWindow(EditorText::productionEditorTitle) == 0; }));
    Focus(window);
    Xdotool("sleep 0.5 key ctrl+s sleep 1");
    EXPECT_EQ(ReadBytes(world), original);
    CloseAndExpectCleanEnd(*program, window);
}

// The question's buttons fill its bottom row: Don't Save, Cancel, Save.
TEST_F(OstrevanProgramTest, ClosingWithChangesAsksAndDontSaveLeavesTheFile) {
    const fs::path world = ExampleWorldCopy("self-similar.tsy");
    const std::vector<char> original = ReadBytes(world);
    ASSERT_NO_FATAL_FAILURE(StartOn(world));
    ASSERT_NO_FATAL_FAILURE(ShowSymbolPanel(cubeEntry, "Cube"));
    ASSERT_NO_FATAL_FAILURE(AppendToThreshold());
    ASSERT_NE(client->WaitForWindow(Modified(world)), 0u);

    client->RequestClose(window);
    Window question = client->WaitForWindow(EditorText::questionCaption);
    ASSERT_NE(question, 0u) << "closing with changes asked nothing";
    Focus(question);
    Xdotool("sleep 0.5 key Escape");
    ASSERT_TRUE(Eventually([&] { return client->FindWindow(EditorText::questionCaption) == 0; }));
    EXPECT_FALSE(program->WaitForExit(2.0)) << "Escape let the program end";
    EXPECT_NE(client->FindWindow(Modified(world)), 0u);

    client->RequestClose(window);
    question = client->WaitForWindow(EditorText::questionCaption);
    ASSERT_NE(question, 0u);
    const auto size = client->GetSize(question);
    ClickIn(question, std::to_string(size.width / 6) + " " + std::to_string(size.height - 20));
    ASSERT_TRUE(program->WaitForExit(programSeconds)) << "Don't Save did not end the program";
    EXPECT_EQ(program->ExitCode(), 0) << program->Errors();
    EXPECT_EQ(ReadBytes(world), original);
}

TEST_F(OstrevanProgramTest, WorkKilledMidwayIsRestoredAfterARestart) {
    const fs::path world = ExampleWorldCopy("self-similar.tsy");
    ASSERT_NO_FATAL_FAILURE(StartOn(world));
    ASSERT_NO_FATAL_FAILURE(ShowSymbolPanel(cubeEntry, "Cube"));
    ASSERT_NO_FATAL_FAILURE(AppendToThreshold());
    // The copy comes within seconds of the change, renamed to its final name once whole.
    const fs::path copies = folder.Path() / "state" / "ostrevan";
    const auto copyWritten = [&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(copies, error)) {
            if (entry.path().extension() == ".tsy") {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(Eventually(copyWritten, 60.0)) << "no recovery copy was written";
    program->Signal(SIGKILL);
    ASSERT_TRUE(program->WaitForExit(programSeconds));
    program.reset();

    program = std::make_unique<ProgramRun>(OSTREVAN_PROGRAM,
                                           std::vector<std::string>{world.string()}, server.Name());
    const Window question = client->WaitForWindow(EditorText::questionCaption);
    ASSERT_NE(question, 0u) << "no offer to restore" << program->Errors();
    Focus(question);
    // "Restore" is the default answer.
    Xdotool("sleep 0.5 key Return");
    window = client->WaitForWindow(Modified(world));
    ASSERT_NE(window, 0u) << "the restored world is not shown as modified" << program->Errors();
    Focus(window);
    Xdotool("sleep 0.5 key ctrl+s");
    ASSERT_NE(client->WaitForWindow(Saved(world)), 0u);
    EXPECT_EQ(CubeThreshold(world), 0.025f);
    EXPECT_FALSE(RecoveryCopy(folder.Path() / "state" / "ostrevan", world).Exists())
        << "the copy outlived the save";
    CloseAndExpectCleanEnd(*program, window);
}

// A copy left by a crash is offered when its world is opened with File > Open, not only when the
// editor starts on it.
TEST_F(OstrevanProgramTest, ARecoveryCopyIsOfferedWhenItsWorldIsOpened) {
    const fs::path world = ExampleWorldCopy("self-similar.tsy");
    {
        ToolWorldDefinition changed(nullptr, world);
        changed.AddSymbol("Recovered");
        RecoveryCopy(folder.Path() / "state" / "ostrevan", world).Write(changed);
    }
    ASSERT_NO_FATAL_FAILURE(StartOn());
    ChooseMenuItem(fileMenuX, openItem);
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog(EditorText::openTitle, world));
    const Window question = client->WaitForWindow(EditorText::questionCaption);
    ASSERT_NE(question, 0u) << "no offer to restore" << program->Errors();
    Focus(question);
    // "Restore" is the default answer.
    Xdotool("sleep 0.5 key Return");
    window = client->WaitForWindow(Modified(world));
    EXPECT_NE(window, 0u) << "the restored world is not shown as modified" << program->Errors();
}

}  // namespace
