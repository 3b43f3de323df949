/*
 * Checks the binary world file: its exact bytes, that a world survives saving and loading, how
 * model paths are stored relative to the file, and that damaged or unusable files are refused with
 * a byte offset. Most tests build a world or take the bytes of exampleWorld, write them into a
 * scratch folder, load them with ToolWorldDefinition and compare. The offsets in the damage tests
 * are positions in exampleWorld, so a change to those bytes or to the layout means working the
 * offsets out again. The worlds get null resources, and the model files they name are not created.
 */
#include "tests/foundation/SmallFileSystem.h"
#include "tests/world/ScratchFolder.h"
#include "world/ToolWorldDefinition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

using Bytes = std::vector<unsigned char>;

// The world of the file format's worked example: A with model a.obj beside the world file and
// one production A -> A, no fade, one child at the default transform.
const Bytes exampleWorld = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                            0x41, 0x01, 0x05, 0x00, 0x00, 0x00, 0x61, 0x2e, 0x6f, 0x62, 0x6a, 0x0a,
                            0xd7, 0xa3, 0x3c, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
                            0x00, 0x00, 0x00, 0x41, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                            0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00,
                            0x3f, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x3f};

// The example's 81 bytes run: version at 0, symbol count at 4, name length at 8 and name at 12,
// model flag at 13, path length at 14 and path at 18, threshold at 23, production count at 27,
// fade at 31, left-hand name at 35, child count at 40, child name at 44, rotation at 49,
// translation at 65 and scale at 77. Counts and lengths take four bytes, lowest byte first.
class WorldFileTest : public testing::Test {
protected:
    std::filesystem::path File(const std::string& name) const { return directory / name; }

    static Bytes Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        // Stream buffer iterators hand over raw bytes; formatted reading would skip those that
        // look like white space, such as 0x0a in the threshold. A file that cannot be opened gives
        // an empty result.
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Replaces what the file held before. The stream closes on return, so a world can be loaded
    // from the file straight away.
    static void Write(const std::filesystem::path& file, const Bytes& bytes) {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    ScratchFolder scratch{"tessary-world-file"};
    // Refers into scratch, so it has to be declared after it: members are initialised in the order
    // of their declaration.
    const std::filesystem::path& directory = scratch.Path();
};

TEST_F(WorldFileTest, ExampleWorldIsWrittenByteForByte) {
    ToolWorldDefinition world(nullptr);
    ToolSymbol* a = world.AddSymbol("A");
    // The absolute path given here ends up in the file as the five bytes "a.obj", relative to the
    // folder the world is saved in. The threshold is left alone, so the bytes at 23 are those of
    // the default 0.02.
    world.SetModel(a, File("a.obj"));
    ToolProduction* production = world.CreateProduction(a, NoFade);
    world.AddChild(production, a);
    world.Save(File("world.tsy"));
    EXPECT_EQ(Read(File("world.tsy")), exampleWorld);
    EXPECT_EQ(world.FilePath(), File("world.tsy"));
}

TEST_F(WorldFileTest, ExampleWorldReadsBackAndSavesIdentically) {
    Write(File("world.tsy"), exampleWorld);
    ToolWorldDefinition world(nullptr, File("world.tsy"));

    ASSERT_EQ(world.Symbols().size(), 1u);
    ToolSymbol* a = world.Symbols()[0].get();
    EXPECT_EQ(a->Name(), "A");
    ASSERT_NE(a->GetModelInfo(), nullptr);
    EXPECT_EQ(a->GetModelInfo()->path, File("a.obj"));
    EXPECT_EQ(a->EngineSymbol()->Threshold(), 0.02f);
    ASSERT_EQ(world.Productions().size(), 1u);
    ToolProduction* production = world.Productions()[0].get();
    EXPECT_EQ(production->EngineProduction()->Fade(), NoFade);
    EXPECT_EQ(world.DescribeProduction(production->EngineProduction()), "A -> A");
    EXPECT_EQ(production->Transforms(), std::vector<Transform>{Transform{}});
    // The file holds rotation, translation and scale but no matrix, so the child's matrix has to
    // be rebuilt from them while loading.
    EXPECT_EQ(production->EngineProduction()->Children()[0].matrix, Transform{}.ToMatrix());

    // Saves over the file the world was loaded from, which must give the same bytes again.
    world.Save(File("world.tsy"));
    EXPECT_EQ(Read(File("world.tsy")), exampleWorld);
}

TEST_F(WorldFileTest, EmptyWorldIsTwelveBytes) {
    ToolWorldDefinition world(nullptr);
    world.Save(File("empty.tsy"));
    // The version and the two counts take four bytes each, and both counts are 0.
    EXPECT_EQ(Read(File("empty.tsy")), Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ToolWorldDefinition loaded(nullptr, File("empty.tsy"));
    EXPECT_TRUE(loaded.Symbols().empty());
    EXPECT_TRUE(loaded.Productions().empty());
}

TEST_F(WorldFileTest, RecordLayouts) {
    ToolWorldDefinition world(nullptr);
    // Two bytes that form one character in UTF-8. The length in front of a name counts bytes, so
    // it is 2, and the name must come back unconverted.
    ToolSymbol* symbol = world.AddSymbol("\xC3\xA9");
    world.SetThreshold(symbol, 1.0f);
    world.CreateProduction(symbol, FadeInAndOut);
    world.Save(File("layout.tsy"));
    const Bytes expected = {1, 0, 0,    0,                 // version
                            1, 0, 0,    0,                 // one symbol
                            2, 0, 0,    0,    0xC3, 0xA9,  // its name, two raw bytes
                            0,                             // no model, so no path
                            0, 0, 0x80, 0x3f,              // threshold 1.0
                            1, 0, 0,    0,                 // one production
                            3, 0, 0,    0,                 // fade in and out
                            2, 0, 0,    0,    0xC3, 0xA9,  // left-hand name
                            0, 0, 0,    0};                // no children
    EXPECT_EQ(Read(File("layout.tsy")), expected);

    ToolWorldDefinition loaded(nullptr, File("layout.tsy"));
    EXPECT_EQ(loaded.Symbols()[0]->Name(), "\xC3\xA9");
    EXPECT_EQ(loaded.FindSymbol("\xC3\xA9"), loaded.Symbols()[0].get());
}

TEST_F(WorldFileTest, OrderVersionAndNamesakesSurviveReading) {
    ToolWorldDefinition world(nullptr);
    // Added out of alphabetical order, so that a reader or writer that sorts by name would be
    // noticed.
    ToolSymbol* b = world.AddSymbol("B");
    ToolSymbol* a = world.AddSymbol("A");
    ToolSymbol* c = world.AddSymbol("C");
    world.SetModel(c, File("models/c.obj"));
    // This model lies outside the world's folder, so its stored path has to climb out of it with
    // "..".
    world.SetModel(a, directory.parent_path() / "shared" / "a.obj");
    ToolProduction* first = world.CreateProduction(b, FadeIn);
    world.AddChild(first, a);
    world.AddChild(first, c);
    Transform turned;
    // 0.36 + 0.64 = 1, so this is a unit quaternion. The values are stored as raw floats, which is
    // why the transforms can be compared for exact equality further down.
    turned.rotation = {0.0f, 0.6f, 0.0f, 0.8f};
    turned.translation = {0.1f, 0.9f, 0.3f};
    turned.scale = 0.125f;
    world.SetChildTransform(first, 1, turned);
    ToolProduction* second = world.CreateProduction(a, FadeOut);
    world.AddChild(second, b);
    world.Save(File("world.tsy"));

    Bytes bytes = Read(File("world.tsy"));
    bytes[0] = 7;  // the version is ignored
    Write(File("other-version.tsy"), bytes);
    ToolWorldDefinition loaded(nullptr, File("other-version.tsy"));

    std::vector<std::string> names;
    for (const auto& symbol : loaded.Symbols()) {
        names.push_back(symbol->Name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(loaded.FindSymbol("C")->GetModelInfo()->path, File("models/c.obj"));
    // The ".." is still in the loaded path: it is joined to the folder and not collapsed, and
    // comparing paths does not treat the two spellings as equal.
    EXPECT_EQ(loaded.FindSymbol("A")->GetModelInfo()->path, directory / ".." / "shared" / "a.obj");
    ASSERT_EQ(loaded.Productions().size(), 2u);
    const ToolProduction* loadedFirst = loaded.Productions()[0].get();
    EXPECT_EQ(loaded.DescribeProduction(loadedFirst->EngineProduction()), "B -> A C");
    EXPECT_EQ(loadedFirst->EngineProduction()->Fade(), FadeIn);
    EXPECT_EQ(loadedFirst->Transforms()[1], turned);
    EXPECT_EQ(loadedFirst->EngineProduction()->Children()[1].matrix, turned.ToMatrix());
    EXPECT_EQ(loaded.DescribeProduction(loaded.Productions()[1]->EngineProduction()), "A -> B");

    // The file lies in the same folder as before, so the relative model paths come out the same,
    // and saving writes version 1 whatever version was read.
    loaded.Save(File("other-version.tsy"));
    bytes[0] = 1;
    EXPECT_EQ(Read(File("other-version.tsy")), bytes);
}

TEST_F(WorldFileTest, NamesakesResolveToTheSymbolReadLast) {
    ToolWorldDefinition world(nullptr);
    ToolSymbol* first = world.AddSymbol("A");
    world.SetThreshold(first, 0.1f);
    ToolSymbol* second = world.AddSymbol("A");
    world.SetThreshold(second, 0.2f);
    // Both the left side and the child are the first A, but a file refers to symbols by name
    // alone, so the reader cannot tell the two apart. It binds both to the second A, the one with
    // threshold 0.2. Text symbol files differ here: their productions take the first of two
    // namesakes.
    world.AddChild(world.CreateProduction(first, NoFade), first);
    world.Save(File("namesakes.tsy"));

    ToolWorldDefinition loaded(nullptr, File("namesakes.tsy"));
    ASSERT_EQ(loaded.Symbols().size(), 2u);
    ToolSymbol* last = loaded.Symbols()[1].get();
    EXPECT_EQ(last->EngineSymbol()->Threshold(), 0.2f);
    const Production* production = loaded.Productions()[0]->EngineProduction();
    EXPECT_EQ(production->Lhs(), last->EngineSymbol());
    EXPECT_EQ(production->Children()[0].symbol, last->EngineSymbol());
}

TEST_F(WorldFileTest, RelativeWorldPathIsStoredAbsoluteAndModelsResolveBesideIt) {
    Bytes bytes = exampleWorld;
    // Offset 0x13 is the dot of "a.obj".
    bytes[0x13] = '\\';  // "a\obj": a backslash reads as a separator
    Write(File("world.tsy"), bytes);
    const std::filesystem::path saved = std::filesystem::current_path();
    // The working directory is changed just for the load and put back before the checks, so a path
    // still relative would no longer lead to the file.
    std::filesystem::current_path(directory);
    ToolWorldDefinition world(nullptr, "world.tsy");
    std::filesystem::current_path(saved);
    EXPECT_EQ(world.FilePath(), directory / "world.tsy");
    EXPECT_EQ(world.Symbols()[0]->GetModelInfo()->path, directory / "a" / "obj");
}

TEST_F(WorldFileTest, FailedSaveReportsAndKeepsThePreviousPath) {
    ToolWorldDefinition world(nullptr);
    // Saving does not create the missing folder, and a world that was never saved stays without a
    // path.
    EXPECT_THROW(world.Save(File("missing/world.tsy")), ToolWorldDefinition::SaveException);
    EXPECT_EQ(world.FilePath(), std::nullopt);
    world.Save(File("world.tsy"));
    // After a successful save, a failed one must leave the path of the earlier file in place.
    EXPECT_THROW(world.Save(File("missing/world.tsy")), ToolWorldDefinition::SaveException);
    EXPECT_EQ(world.FilePath(), File("world.tsy"));
}

TEST_F(WorldFileTest, SaveOnAFullDiskLeavesThePreviousFileByteForByte) {
    // The fixture's folder becomes a file system of 64 KiB. The example is written after that, so
    // it lies on the small disk and not beneath it.
    SmallFileSystem disk(directory, 64 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    Write(File("world.tsy"), exampleWorld);
    ToolWorldDefinition world(nullptr, File("world.tsy"));
    // A name of 1,000,000 bytes cannot fit into 64 KiB, so the save runs out of space part way. To
    // pass, it must not have touched the old file by then.
    world.AddSymbol(std::string(1000000, 'B'));
    EXPECT_THROW(world.Save(File("world.tsy")), ToolWorldDefinition::SaveException);
    EXPECT_EQ(Read(File("world.tsy")), exampleWorld);
    // One entry means that the failed save left no partial file beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(MakeRelativePathTest, Examples) {
    // The way starts at the world file's folder, not at the file: from /home/u/worlds/deep two
    // steps up lead to /home/u, then models/a.obj follows. A ".." within the model path is
    // resolved first, so C:/w/../m counts as C:/m. Backslashes are accepted on input, and the
    // result has forward slashes.
    const struct {
        const char* world;
        const char* model;
        const char* relative;
    } cases[] = {
        {"C:/w/world.tsy", "C:/w/m/a.obj", "m/a.obj"},
        {"C:/w/world.tsy", "C:/w/a.obj", "a.obj"},
        {"C:/w/world.tsy", "C:/x/a.obj", "../x/a.obj"},
        {"C:/w/world.tsy", "C:/w/../m/a.obj", "../m/a.obj"},
        {"C:\\w\\world.tsy", "C:\\w\\m\\a.obj", "m/a.obj"},
        {"/home/u/worlds/deep/world.tsy", "/home/u/models/a.obj", "../../models/a.obj"},
        {"/w/world.tsy", "/w/m/n/a.obj", "m/n/a.obj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.world) + " " + c.model);
        EXPECT_EQ(ToolWorldDefinition::MakeRelativePath(c.world, c.model), c.relative);
    }
}

// Damaged files: each is refused with a message naming the problem and its byte offset.
TEST_F(WorldFileTest, DamagedFilesAreRefusedWithOffset) {
    // Keeps the first size bytes of the example and drops the rest.
    auto withTail = [](std::size_t size) {
        return Bytes(exampleWorld.begin(), exampleWorld.begin() + size);
    };
    Bytes negativeSymbols = exampleWorld;
    // Byte 7 is the highest byte of the symbol count, so the count reads 0xFF000001, which is
    // -16777215 as a signed number.
    negativeSymbols[7] = 0xFF;
    Bytes hugeSymbols = exampleWorld;
    // Byte 6 makes the count 0x007F0001, or 8323073: positive, but far more symbols than the 81
    // bytes can hold. It has to be refused by comparing it with the bytes left, before symbols are
    // read.
    hugeSymbols[6] = 0x7F;
    Bytes longName = exampleWorld;
    longName[10] = 0x7F;
    Bytes negativeName = exampleWorld;
    // The length reads 0x80000001, which is -2147483647.
    negativeName[11] = 0x80;
    Bytes unknownLhs = exampleWorld;
    unknownLhs[0x27] = 'B';
    Bytes unknownChild = exampleWorld;
    unknownChild[0x30] = 'C';
    Bytes hugeChildren = exampleWorld;
    // A child with an empty name takes 4 + 16 + 12 + 4 = 36 bytes. Two would need 72, and 37 are
    // left after the count.
    hugeChildren[0x28] = 0x02;
    Bytes negativeProductions = exampleWorld;
    negativeProductions[0x1e] = 0xFF;

    // Which message a cut gives depends on what is left. Cut to 70 bytes, 26 remain after the
    // child count, less than the 36 of the smallest child, so the count is refused. Cut to 80, 36
    // remain and the count passes, but the one-byte name leaves the scale a byte short. An unknown
    // name is reported at the start of its production or child record, 31 or 44, not at the name
    // itself.
    const struct {
        const char* name;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "the file ends inside the version at byte offset 0"},
        {"no symbol count", withTail(6), "the file ends inside the symbol count at byte offset 4"},
        {"negative symbols", negativeSymbols, "negative symbol count -16777215 at byte offset 4"},
        {"huge symbols", hugeSymbols,
         "symbol count 8323073 is more than the rest of the file can hold at byte offset 4"},
        {"long name", longName,
         "length 8323073 of the symbol name runs past the end of the file at byte offset 8"},
        {"negative name", negativeName,
         "negative length -2147483647 of the symbol name at byte offset 8"},
        {"cut in model path", withTail(20),
         "length 5 of the model path runs past the end of the file at byte offset 14"},
        {"cut in threshold", withTail(26), "the file ends inside the threshold at byte offset 23"},
        {"negative productions", negativeProductions,
         "negative production count -16777215 at byte offset 27"},
        {"unknown lhs", unknownLhs,
         "production names unknown left-hand symbol 'B' at byte offset 31"},
        {"unknown child", unknownChild, "child names unknown symbol 'C' at byte offset 44"},
        {"huge children", hugeChildren,
         "child count 2 is more than the rest of the file can hold at byte offset 40"},
        {"cut in child", withTail(70),
         "child count 1 is more than the rest of the file can hold at byte offset 40"},
        {"cut in scale", withTail(80), "the file ends inside the child scale at byte offset 77"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(File("damaged.tsy"), c.bytes);
        try {
            ToolWorldDefinition world(nullptr, File("damaged.tsy"));
            // Does not end the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const WorldDefinition::LoadException& error) {
            EXPECT_EQ(error.what(),
                      "World file '" + File("damaged.tsy").string() + "' is damaged: " + c.message);
        }
    }
}

// Numbers that no child can be placed with, refused before they reach the world, where they
// would turn every placement inside them into numbers that are not numbers.
TEST_F(WorldFileTest, UnplaceableNumbersAreRefusedWithOffset) {
    // Positions in exampleWorld, valid as long as its names and its model path keep their lengths.
    constexpr std::size_t threshold = 23, rotation = 49, translation = 65, scale = 77;
    auto with = [](std::initializer_list<std::pair<std::size_t, float>> values) {
        Bytes bytes = exampleWorld;
        for (const auto& [offset, value] : values) {
            // These offsets are not multiples of four, so the float is copied byte by byte instead
            // of being stored through a float pointer.
            std::memcpy(bytes.data() + offset, &value, sizeof value);
        }
        return bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const std::string notFinite =
        "child 'A' has a rotation, position or scale that is not a finite number at byte offset 44";
    // A bad threshold is reported at its own offset, a bad child number at the start of the
    // child's record, 44. The scale -1e-42 is not 0, but its reciprocal is beyond the largest
    // float, about 3.4e38. The rotation parts of 1e30 are finite by themselves, but a rotation
    // matrix multiplies them with each other, and 1e60 is too large for a float.
    const struct {
        const char* name;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"threshold NaN", with({{threshold, nan}}),
         "the threshold is not a finite number at byte offset 23"},
        {"threshold infinite", with({{threshold, -infinity}}),
         "the threshold is not a finite number at byte offset 23"},
        {"rotation NaN", with({{rotation, nan}}), notFinite},
        {"translation infinite", with({{translation + 8, infinity}}), notFinite},
        {"scale NaN", with({{scale, nan}}), notFinite},
        {"scale 0", with({{scale, 0.0f}}), "child 'A' has a scale of 0 at byte offset 44"},
        {"scale below the floats' range", with({{scale, -1e-42f}}),
         "child 'A' has a scale too small to place a child at byte offset 44"},
        {"huge rotation",
         with({{rotation, 1e30f},
               {rotation + 4, 1e30f},
               {rotation + 8, 1e30f},
               {rotation + 12, 1e30f}}),
         "child 'A' has a rotation or scale too large for its placement to hold at byte offset "
         "44"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(File("unplaceable.tsy"), c.bytes);
        try {
            ToolWorldDefinition world(nullptr, File("unplaceable.tsy"));
            ADD_FAILURE() << "accepted";
        } catch (const WorldDefinition::LoadException& error) {
            EXPECT_EQ(error.what(), "World file '" + File("unplaceable.tsy").string() +
                                        "' is damaged: " + c.message);
        }
    }
}

// Reading is linear in the productions: 200,000 of them load in a fraction of a second, where
// adding each after counting those before took minutes. The world-load benchmark prints the
// figures; this only has to finish.
TEST_F(WorldFileTest, AWorldOfManyProductionsLoads) {
    constexpr std::size_t productions = 200000;
    {
        // The block ends the life of the first world before the file is loaded into a second one.
        ToolWorldDefinition chain(nullptr);
        std::vector<ToolSymbol*> symbols;
        // One symbol more than there are productions, because production i leads from symbol i to
        // symbol i + 1.
        for (std::size_t i = 0; i <= productions; ++i) {
            symbols.push_back(chain.AddSymbol("S" + std::to_string(i)));
        }
        for (std::size_t i = 0; i < productions; ++i) {
            chain.AddChild(chain.CreateProduction(symbols[i], NoFade), symbols[i + 1]);
        }
        chain.Save(File("chain.tsy"));
    }
    const ToolWorldDefinition world(nullptr, File("chain.tsy"));
    ASSERT_EQ(world.Productions().size(), productions);
    // Symbol 7 is the left side of production 7 and of no other, so this spot check shows that the
    // links were made to the right symbols.
    EXPECT_EQ(world.Symbols()[7]->EngineSymbol()->OwnProductions().front(),
              world.Productions()[7]->EngineProduction());
}

TEST_F(WorldFileTest, MissingFileOrDirectoryIsRefused) {
    EXPECT_THROW(ToolWorldDefinition(nullptr, File("missing.tsy")), WorldDefinition::LoadException);
    // A folder exists but is no world file, and must fail with the same exception as a missing
    // path.
    EXPECT_THROW(ToolWorldDefinition(nullptr, directory), WorldDefinition::LoadException);
}

TEST_F(WorldFileTest, StringEndsAtItsFirstZeroByte) {
    Bytes bytes = exampleWorld;
    // The stored length stays 5, so the reader still has to step over five bytes to find the
    // threshold at 23. The text ends at the zero, which leaves an empty name, yet the symbol keeps
    // its model entry because the model flag is still 1.
    bytes[0x12] = 0;  // model path "\0.obj"
    Write(File("zero.tsy"), bytes);
    ToolWorldDefinition world(nullptr, File("zero.tsy"));
    EXPECT_EQ(world.Symbols()[0]->GetModelInfo()->path, directory / "");
}

}  // namespace
