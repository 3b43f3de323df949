#include "world/WorldSource.h"

#include "tests/world/ModelFixture.h"
#include "world/Production.h"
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
// its children as the engine's own reading of the folder does.
TEST_F(WorldSourceTest, AFolderWorldIsBuiltBeforeItsModelsAreInAndPlacesItsChildren) {
    WriteColours("folder/");
    Write("folder/a.obj", TriangleModel(1));
    const std::filesystem::path folder = WriteFolder("a.obj");
    WorldDefinition read(&resources);
    read.LoadFromDirectory(folder.string());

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

}  // namespace
