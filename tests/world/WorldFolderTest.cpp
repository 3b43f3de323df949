/*
 * Exercises the text form of a world: a folder holding symbols.txt and a placement file of boxes
 * for each production that has children. Worlds go out through WriteWorldFolder and come back in
 * two steps, the WorldFolder constructor reading the files and BuildWorld filling a
 * ToolWorldDefinition. Tests either make that round trip or put hand-written files in the scratch
 * folder and read those. What one form cannot hold of the other arrives as a ConversionException
 * listing the problems, while unreadable or malformed files give a message naming the file.
 */
#include "world/WorldFolder.h"

#include "tests/world/ScratchFolder.h"
#include "world/PlacementBox.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldFolderWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

namespace {

class WorldFolderTest : public testing::Test {
protected:
    // The temporary stream is closed at the end of its statement, so the content is on disk before
    // the path is returned. Binary mode keeps each "\n" a single byte. An existing file is
    // replaced, but a missing parent directory is not created.
    std::string Write(const std::string& name, const std::string& content) const {
        std::ofstream(directory / name, std::ios::binary) << content;
        return (directory / name).string();
    }

    // A file that cannot be opened yields an empty string, so a missing symbols.txt shows up as a
    // failed search in the caller.
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A world of every kind of record the text form holds: a model, a symbol without one,
    // thresholds that are no short decimals, the three fades, a childless production, a symbol
    // used twice as a child, and turned, mirrored and off-centre children.
    void BuildSample(ToolWorldDefinition& world) const {
        // The order of these calls fixes the indexes the round trip compares by: Tree is symbol 0
        // and Bush is symbol 1.
        ToolSymbol* tree = world.AddSymbol("Tree");
        ToolSymbol* bush = world.AddSymbol("Bush");
        world.SetModel(tree, directory / "models" / "tree.obj");
        world.SetThreshold(tree, 0.1f / 3.0f);
        world.SetThreshold(bush, 1e-30f);
        ToolProduction* grove = world.CreateProduction(tree, FadeIn);
        Transform turned;
        // The real part comes last: these are the sine and cosine of 22.5 degrees, a 45 degree
        // turn about the y axis.
        turned.rotation = {0.0f, 0.38268343f, 0.0f, 0.9238795f};
        turned.translation = {0.1f, 0.2f, 0.3f};
        turned.scale = 0.333f;
        Transform mirrored = turned;
        // A negative uniform scale flips all three axes, which no rotation can undo, so the sign
        // itself has to survive the trip.
        mirrored.scale = -0.25f;
        world.AddChild(grove, tree);
        world.SetChildTransform(grove, world.AddChild(grove, bush), turned);
        world.SetChildTransform(grove, world.AddChild(grove, tree), mirrored);
        // Bush gets its childless production first, so the one with a child must still be written
        // as Bush-1.obj: a production without children uses up no file number.
        world.CreateProduction(bush, FadeOut);
        world.AddChild(world.CreateProduction(bush, NoFade), bush);
    }

    // Must stay declared before `directory`, which binds to this object's path; members are
    // initialised in declaration order.
    ScratchFolder scratch{"tessary-world-folder"};
    const std::filesystem::path& directory = scratch.Path();
};

TEST_F(WorldFolderTest, WrittenFolderReadsBackAsTheSameWorld) {
    ToolWorldDefinition world(nullptr);
    BuildSample(world);
    WriteWorldFolder(world, directory / "folder");
    const std::string symbols = Read(directory / "folder" / "symbols.txt");
    // The model's path is written relative to the new folder, hence the "../". The thresholds need
    // enough digits to give back the same float: 0.1f / 3.0f takes 0.033333335.
    EXPECT_NE(symbols.find("\nTree = T:0.033333335 M:../models/tree.obj\nBush = T:1e-30\n"),
              std::string::npos)
        << symbols;
    EXPECT_NE(symbols.find("\nTree -> fadein Tree-1.obj\nBush -> fadeout\nBush -> nofade "
                           "Bush-1.obj\n"),
              std::string::npos)
        << symbols;

    ToolWorldDefinition copy(nullptr);
    WorldFolder(directory / "folder").BuildWorld(copy);
    // Asserted rather than expected, because the loops below index both worlds up to these sizes.
    ASSERT_EQ(copy.Symbols().size(), 2u);
    ASSERT_EQ(copy.Productions().size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        const ToolSymbol& original = *world.Symbols()[i];
        const ToolSymbol& read = *copy.Symbols()[i];
        EXPECT_EQ(read.Name(), original.Name());
        EXPECT_EQ(read.EngineSymbol()->Threshold(), original.EngineSymbol()->Threshold());
    }
    // Paths compare by their text, so the reader has to resolve "../models/tree.obj" against the
    // folder and drop the "..".
    EXPECT_EQ(copy.Symbols()[0]->GetModelInfo()->path, directory / "models" / "tree.obj");
    EXPECT_EQ(copy.Symbols()[1]->GetModelInfo(), nullptr);
    for (std::size_t i = 0; i < 3; ++i) {
        const Production* original = world.Productions()[i]->EngineProduction();
        const Production* read = copy.Productions()[i]->EngineProduction();
        EXPECT_EQ(copy.DescribeProduction(read), world.DescribeProduction(original));
        EXPECT_EQ(read->Fade(), original->Fade());
        EXPECT_EQ(copy.Productions()[i]->Transforms(), world.Productions()[i]->Transforms())
            << "the placement notes give back every transform exactly";
    }
}

// Once a box is moved, its note no longer describes it and the box itself is read.
TEST_F(WorldFolderTest, MovedBoxIsReadFromItsCorners) {
    Write("symbols.txt", "A =\nA -> nofade a.obj\n");
    Transform note;
    note.translation = {0.25f, 0.25f, 0.25f};
    std::string boxes = "o A\n# placement rotation 0 0 0 1 translation 0.25 0.25 0.25 scale 0.5\n";
    // The scale is not set here, so the box takes Transform's default, which has to be 0.5 for the
    // last check to hold.
    Transform moved = note;
    moved.translation = {0.75f, 0.5f, 0.25f};
    for (const auto& corner : PlacementBox::Corners(moved.ToMatrix())) {
        boxes += "v " + std::to_string(corner[0]) + " " + std::to_string(corner[1]) + " " +
                 std::to_string(corner[2]) + "\n";
    }
    Write("a.obj", boxes);
    const WorldFolder folder(directory);
    ASSERT_EQ(folder.Productions()[0].children.size(), 1u);
    // False means that the transform was worked out from the vertices instead of taken from the
    // note.
    EXPECT_FALSE(folder.Productions()[0].children[0].exact);
    ToolWorldDefinition world(nullptr);
    folder.BuildWorld(world);
    const Transform read = world.Productions()[0]->Transforms()[0];
    // The note would give 0.25 for both x and y, so 0.75 and 0.5 can only come from the corners.
    // The tolerance covers the six decimals std::to_string writes.
    EXPECT_NEAR(read.translation[0], 0.75f, 1e-6f);
    EXPECT_NEAR(read.translation[1], 0.5f, 1e-6f);
    EXPECT_NEAR(read.scale, 0.5f, 1e-6f);
}

TEST_F(WorldFolderTest, WhatTheTextFormCannotHoldIsListedAndNothingIsWritten) {
    // The builders capture by value because the returned lambda runs long after its maker has
    // returned. The symbol is made its own child so that the rule on dots in a child's name
    // applies.
    const auto withSymbol = [](const std::string& name) {
        return [name](ToolWorldDefinition& world) {
            ToolSymbol* symbol = world.AddSymbol(name);
            world.AddChild(world.CreateProduction(symbol, NoFade), symbol);
        };
    };
    const auto withFade = [](FadeType fade) {
        return [fade](ToolWorldDefinition& world) {
            world.CreateProduction(world.AddSymbol("A"), fade);
        };
    };
    const auto withThreshold = [](float threshold) {
        return [threshold](ToolWorldDefinition& world) {
            world.SetThreshold(world.AddSymbol("A"), threshold);
        };
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::function<void(ToolWorldDefinition&)> build;
        std::string problem;
    } cases[] = {
        {"empty name", withSymbol(""),
         "Symbol 1 has an empty name, which the text form cannot hold"},
        {"blank in name", withSymbol("Old Tree"),
         "Symbol 1 'Old Tree' has white space in its name"},
        {"hash", withSymbol("#1"), "Symbol 1 '#1' begins with '#', which makes its line a comment"},
        {"dot in a child's name", withSymbol("v1.2"),
         "Symbol 1 'v1.2' is a child and has a '.' in its name; a box's name ends its symbol's "
         "name at the first '.'"},
        {"namesakes",
         [](ToolWorldDefinition& world) {
             // Adding a second symbol of the same name succeeds; the clash is reported only on
             // writing, against the later symbol.
             world.AddSymbol("A");
             world.AddSymbol("A");
         },
         "Symbol 2 'A' shares its name with an earlier symbol"},
        {"fade in and out", withFade(FadeInAndOut),
         "Production 1 (A ->) fades in and out, which has no word in the text form"},
        {"unknown fade", withFade(static_cast<FadeType>(7)),
         "Production 1 (A ->) has the unknown fade type 7"},
        {"nan threshold", withThreshold(nan),
         "Symbol 1 'A' has the threshold nan, which the text form cannot hold"},
        {"infinite threshold", withThreshold(std::numeric_limits<float>::infinity()),
         "Symbol 1 'A' has the threshold inf, which the text form cannot hold"},
        {"blank in model path",
         [this](ToolWorldDefinition& world) {
             world.SetModel(world.AddSymbol("A"), directory / "my models" / "a.obj");
         },
         "Symbol 1 'A' has the model '../my models/a.obj', whose path the text form cannot hold"},
        {"transform not a number",
         [nan](ToolWorldDefinition& world) {
             ToolSymbol* symbol = world.AddSymbol("A");
             ToolProduction* production = world.CreateProduction(symbol, NoFade);
             Transform transform;
             // One component that is not a number is enough to refuse the whole transform.
             transform.scale = nan;
             world.SetChildTransform(production, world.AddChild(production, symbol), transform);
         },
         "Production 1 (A -> A): child 1 has a transform that is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolWorldDefinition world(nullptr);
        c.build(world);
        try {
            WriteWorldFolder(world, directory / "folder");
            // Unlike FAIL, this does not return from the test, so the remaining cases still run.
            ADD_FAILURE() << "written";
        } catch (const WorldFolder::ConversionException& error) {
            // The whole list is compared, so each case must break exactly one rule; a second
            // problem in the same world would fail it.
            EXPECT_EQ(error.Problems(), std::vector<std::string>{c.problem});
        }
        // Problems have to be found before the folder is created. The cases share this path, so a
        // leftover would also spoil the ones after it.
        EXPECT_FALSE(std::filesystem::exists(directory / "folder"));
    }
}

TEST_F(WorldFolderTest, FolderThatAWorldFileCannotHoldFaithfullyIsRefused) {
    Write("symbols.txt", "A =\nB =\nA = T:0.5\nA -> nofade a.obj\n");
    Matrix4 sheared = Matrix4::Identity();
    // The squares of these two values add up to 1, so the edge keeps its length while leaning 10
    // degrees. The lengths stay equal and only the check for right angles can object.
    sheared[4] = 0.17364818f;
    sheared[5] = 0.98480775f;
    std::string boxes = "o B.001\n";
    for (const auto& corner : PlacementBox::Corners(sheared)) {
        boxes += "v " + std::to_string(corner[0]) + " " + std::to_string(corner[1]) + " " +
                 std::to_string(corner[2]) + "\n";
    }
    Write("a.obj", boxes);
    ToolWorldDefinition world(nullptr);
    try {
        WorldFolder(directory).BuildWorld(world);
        FAIL() << "accepted";
    } catch (const WorldFolder::ConversionException& error) {
        // Both problems arrive in one exception, symbols.txt before the production file, so the
        // first does not hide the second.
        EXPECT_EQ(error.Problems(),
                  (std::vector<std::string>{
                      (directory / "symbols.txt").string() +
                          ": symbol 'A' is defined more than once; world files need a name for "
                          "each",
                      (directory / "a.obj").string() +
                          ": object 'B.001' is not a uniformly scaled cube: its edges are not at "
                          "right angles"}));
    }
}

TEST_F(WorldFolderTest, ErrorsNameTheFileAndTheLine) {
    Write("symbols.txt", "# trees\nTree =\nTree -> nofade grove.obj\nBush -> nofade\n");
    try {
        // The trailing slash must not be doubled in the message, which expects a single one before
        // symbols.txt.
        WorldFolder folder(directory.string() + "/");
        FAIL() << "accepted";
    } catch (const SymbolsFile::ParseException& error) {
        EXPECT_STREQ(error.what(),
                     (directory.string() + "/symbols.txt, line 4: Could not find symbol").c_str());
    }
    Write("symbols.txt", "Tree =\nTree -> nofade grove.obj\n");
    // Counting vertices from 0, a box has its origin at 2 and the ends of its x, y and z edges at
    // 1, 3 and 6, which is why 7 are needed. Eight equal vertices give edges of length zero. In
    // the last case x runs from -3e38 to 3e38, and that difference of 6e38 exceeds the largest
    // float, about 3.4e38, though each coordinate fits.
    const struct {
        const char* grove;
        std::string message;
    } cases[] = {
        {"", "Cannot read the production file '" + directory.string() +
                 "/grove.obj': No such file or directory"},
        // Without an "o" the file is one object named after the file.
        {"v 1 2 3\n",
         "Symbol 'grove' was not defined, referenced in " + directory.string() + "/grove.obj"},
        {"o Tree\nv 0 0 0\n", "Object 'Tree' in " + directory.string() +
                                  "/grove.obj has 1 vertices; placing a child takes at least 7"},
        {"o Tree\nv 0 0 0\nv 0 0 0\nv 0 0 0\nv 0 0 0\nv 0 0 0\nv 0 0 0\nv 0 0 0\nv 0 0 0\n",
         "Object 'Tree' in " + directory.string() +
             "/grove.obj places its child with a box that is flat or too small to place a child"},
        {"o Tree\nv 3e38 0 0\nv 3e38 0 0\nv -3e38 0 0\nv 0 1 0\nv 0 0 0\nv 0 0 0\nv 0 0 1\n",
         "Object 'Tree' in " + directory.string() +
             "/grove.obj places its child with a box too large for its placement to hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Removing a file that is not there is no error, so the first case passes through here
        // too. An empty `grove` then means no file at all, not an empty one.
        std::filesystem::remove(directory / "grove.obj");
        if (*c.grove != '\0') {
            Write("grove.obj", c.grove);
        }
        try {
            WorldFolder folder(directory);
            ADD_FAILURE() << "accepted";
        } catch (const WorldDefinition::LoadException& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

}  // namespace
