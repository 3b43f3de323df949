#include "world/WorldSource.h"

#include "foundation/RegularFile.h"
#include "rendering/GraphicsFrame.h"
#include "tests/world/ModelFixture.h"
#include "world/Production.h"
#include "world/SymbolsFile.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldDefinition.h"
#include "world/WorldDigest.h"

#include <string>

namespace {

class WorldSourceTest : public ModelFixture {
protected:
    // A world file of one symbol drawn with `model`.
    std::filesystem::path WriteWorldFile(const std::string& name, const std::string& model) {
        ToolWorldDefinition world(nullptr);
        world.SetModel(world.AddSymbol(name), directory / model);
        world.Save(directory / "world.tsy");
        return directory / "world.tsy";
    }

    // A folder world: A drawn with `model`, placing one half-size A at its origin.
    std::filesystem::path WriteFolder(const std::string& model) {
        Write("folder/symbols.txt", "A = T:0.1 M:" + model + "\nA -> nofade p.obj\n");
        Write("folder/p.obj",
              "o A\nv 0.5 0.5 0\nv 0.5 0 0\nv 0 0 0\nv 0 0.5 0\nv 0.5 0.5 0.5\nv 0.5 0 0.5\n"
              "v 0 0 0.5\nv 0 0.5 0.5\n");
        return directory / "folder";
    }
};

// The world, its names and its digest come from one read: a file changed after it was read
// changes none of them.
TEST_F(WorldSourceTest, AWorldFileIsReadOnceAndItsDigestIsOfTheBytesRead) {
    const std::filesystem::path file = WriteWorldFile("First", "m.obj");
    const std::uint64_t digest = WorldDigest(file);
    int opened = 0;
    WorldSource source(file, &resources, WorldSource::Models::Requested, [&] {
        ++opened;
        WriteWorldFile("Second", "m.obj");
    });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(source.SymbolNames(), std::vector<std::string>{"First"});
    EXPECT_EQ(source.Digest(), digest);
    EXPECT_NE(WorldDigest(file), digest);
}

TEST_F(WorldSourceTest, AWorldThatCannotBeOpenedIsRefusedBeforeItIsSaidToLoad) {
    bool opened = false;
    EXPECT_THROW(WorldSource(directory / "missing.tsy", &resources, WorldSource::Models::Requested,
                             [&] { opened = true; }),
                 WorldDefinition::LoadException);
    EXPECT_FALSE(opened);
}

// A model that fails draws nothing in a world file, and is an error in a folder, as reading
// the folder has always made it; a reload, which awaits its models, refuses either.
TEST_F(WorldSourceTest, AFailedModelIsAnErrorWhereTheWorldsFormOrItsLoadingSaysSo) {
    const std::filesystem::path file = WriteWorldFile("S", "missing.obj");
    WorldSource flown(file, &resources, WorldSource::Models::Requested);
    EXPECT_NO_THROW(flown.AwaitModels());
    EXPECT_THROW(WorldSource(file, &resources), WorldDefinition::LoadException);

    WorldSource folder(WriteFolder("missing.obj"), &resources, WorldSource::Models::Requested);
    try {
        folder.AwaitModels();
        FAIL() << "the folder's missing model was taken";
    } catch (const WorldDefinition::LoadException& error) {
        EXPECT_EQ(std::string(error.what()), "Model '" +
                                                 (directory / "folder" / "missing.obj").string() +
                                                 "' of symbol 'A' could not be loaded");
    }
}

// A folder world is built from what was read of it, without waiting for its models, and places
// its children as a read that awaits its models does.
TEST_F(WorldSourceTest, AFolderWorldIsBuiltBeforeItsModelsAreInAndPlacesItsChildren) {
    WriteColours("folder/");
    Write("folder/a.obj", TriangleModel(1));
    const std::filesystem::path folder = WriteFolder("a.obj");
    WorldSource awaited(folder, &resources);
    const WorldDefinition& read = awaited.World();

    FetcherHeldBack held(directory / "blocker.bin");
    ASSERT_TRUE(held.Holding());
    WorldSource source(folder, held.Resources(), WorldSource::Models::Requested);
    WorldDefinition& world = source.World();
    ASSERT_EQ(world.Symbols().size(), 1u);
    EXPECT_FALSE(world.Symbols()[0]->DrawExtent()) << "the model is still held back";
    EXPECT_EQ(world.Symbols()[0]->Threshold(), 0.1f);
    ASSERT_EQ(world.Productions().size(), 1u);
    const auto& children = world.Productions()[0]->Children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].symbol, world.Symbols()[0]);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(children[0].matrix[i], read.Productions()[0]->Children()[0].matrix[i]) << i;
    }

    held.Release();
    source.AwaitModels();
    EXPECT_TRUE(world.Symbols()[0]->DrawExtent());
}

// A placement object: vertex 2 is the child's origin, 1, 3 and 6 the ends of its x, y and z
// edges; the other vertices are not read.
std::string PlacementObject(const std::string& name, float x, float y, float z, float size) {
    auto v = [](float a, float b, float c) {
        return "v " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
    };
    return "o " + name + "\n" + v(9, 9, 9) + v(x + size, y, z) + v(x, y, z) + v(x, y + size, z) +
           v(9, 9, 9) + v(9, 9, 9) + v(x, y, z + size) + v(9, 9, 9);
}

// Folders as the explorer reads them, awaiting their models.
class WorldSourceFolderTest : public ModelFixture {
protected:
    // The resource manager remembers files by path for the whole test, so each grove a test
    // writes gets a name of its own.
    void WriteForest(const std::string& groveObjects, const std::string& grove = "grove.obj") {
        WriteColours();
        WriteColours("models/");
        Write("symbols.txt",
              "# a small forest\n"
              "Tree = T:0.05 M:tree.obj\n"
              "Bush = M:models\\bush.obj\n"
              "Rock =\n"
              "Tree -> fadein " +
                  grove +
                  "\n"
                  "Bush -> fadeout\n"
                  "Rock ->\n");
        Write("tree.obj", TriangleModel(1));
        Write("models/bush.obj", TriangleModel(2));
        Write(grove, groveObjects);
    }

    std::string Directory() const { return directory.string(); }
};

TEST_F(WorldSourceFolderTest, SymbolsProductionsAndPlacementsComeFromTheFiles) {
    WriteForest(PlacementObject("Tree", 0, 0, 0, 1) +
                PlacementObject("Tree.001", 0.5f, 0, 0.25f, 0.5f) +
                PlacementObject("Bush.002", 0, 0.5f, 0, 0.25f));
    WorldSource source(Directory(), &resources);
    WorldDefinition& world = source.World();

    ASSERT_EQ(world.Symbols().size(), 3u);
    Symbol* tree = world.Symbols()[0];
    Symbol* bush = world.Symbols()[1];
    Symbol* rock = world.Symbols()[2];
    EXPECT_EQ(tree->Threshold(), 0.05f);
    EXPECT_EQ(bush->Threshold(), 0.02f);
    EXPECT_FALSE(rock->GetDrawAction());

    GraphicsFrame frame(16, 16);
    const Matrix4 modelView = Matrix4::Identity();
    tree->Draw(&frame, &modelView, 1.0f, 0, true);
    bush->Draw(&frame, &modelView, 1.0f, 0, true);
    EXPECT_EQ(frame.ItemCount(), 3u);

    ASSERT_EQ(world.Productions().size(), 3u);
    const Production* grove = world.Productions()[0];
    EXPECT_EQ(grove->Lhs(), tree);
    EXPECT_EQ(grove->Fade(), FadeIn);
    ASSERT_EQ(grove->Children().size(), 3u);
    EXPECT_EQ(grove->Children()[0].symbol, tree);
    EXPECT_EQ(grove->Children()[0].matrix, Matrix4::Identity());
    EXPECT_EQ(grove->Children()[1].symbol, tree);
    EXPECT_EQ(grove->Children()[1].matrix,
              Multiply(Matrix4::Translation(0.5f, 0, 0.25f), Matrix4::UniformScale(0.5f)));
    EXPECT_EQ(grove->Children()[2].symbol, bush);
    EXPECT_EQ(world.Productions()[1]->Fade(), FadeOut);
    EXPECT_TRUE(world.Productions()[1]->Children().empty());
    EXPECT_EQ(rock->OwnProductions().size(), 1u);
    EXPECT_EQ(tree->ReferencingProductions(), std::vector<Production*>{world.Productions()[0]});
}

// Each failure says what is wrong and where. The folder is read whole before any world is
// built from it, so a failing production leaves no world behind at all.
TEST_F(WorldSourceFolderTest, BadProductionFilesAreRefused) {
    const struct {
        const char* grove;
        std::string objects;
        std::string message;
    } cases[] = {
        {"undefined.obj",
         PlacementObject("Tree", 0, 0, 0, 1) + PlacementObject("Shrub.002", 0, 0, 0, 1),
         "Symbol 'Shrub.002' was not defined, referenced in " + Directory() + "/undefined.obj"},
        {"few.obj", "o Tree\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nv 1 1 1\nv 1 0 1\n",
         "Object 'Tree' in " + Directory() +
             "/few.obj has 6 vertices; placing a child takes at least 7"},
        {"unreadable.obj", "o Tree\nf 1 2\n",
         "Production file '" + Directory() +
             "/unreadable.obj' could not be loaded: line 2: Reading a face that has an "
             "unsupported number of vertices"},
        // Without an "o" the file is one object named after the file.
        {"unnamed.obj", "v 0 0 0\n",
         "Symbol 'unnamed' was not defined, referenced in " + Directory() + "/unnamed.obj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grove);
        WriteForest(c.objects, c.grove);
        try {
            WorldSource attempt(Directory(), &resources);
            ADD_FAILURE() << "accepted";
        } catch (const WorldDefinition::LoadException& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST_F(WorldSourceFolderTest, ModelThatFailsToLoadIsRefused) {
    Write("symbols.txt", "Tree = M:missing.obj  \n");
    try {
        WorldSource source(Directory(), &resources);
        FAIL() << "accepted";
    } catch (const WorldDefinition::LoadException& error) {
        EXPECT_EQ(error.what(),
                  "Model '" + Directory() + "/missing.obj' of symbol 'Tree' could not be loaded");
    }
}

TEST_F(WorldSourceFolderTest, MissingOrMalformedSymbolsFileIsRefused) {
    try {
        WorldSource source(Directory(), &resources);
        FAIL() << "accepted";
    } catch (const RegularFile::OpenException& error) {
        EXPECT_EQ(error.Message(), "Cannot read the symbols file '" + Directory() +
                                       "/symbols.txt': No such file or directory");
    }
    Write("symbols.txt", "A =\nB -> nofade\n");
    try {
        WorldSource source(Directory(), &resources);
        FAIL() << "accepted";
    } catch (const SymbolsFile::ParseException& error) {
        EXPECT_EQ(error.Line(), 2);
    }
}

}  // namespace
