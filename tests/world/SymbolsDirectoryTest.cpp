/*
 * Writes small worlds as a symbols.txt with OBJ files beside it and loads them with
 * WorldDefinition::LoadFromDirectory. The good forest is followed from its text to thresholds,
 * draw items, fades and child matrices. The failure tests check the error and also what the world
 * holds afterwards: a bad symbols file adds nothing, while a bad production file leaves the three
 * symbols but no production.
 */
#include "world/WorldDefinition.h"

#include "foundation/RegularFile.h"
#include "rendering/GraphicsFrame.h"
#include "tests/world/ModelFixture.h"
#include "world/SymbolsFile.h"

#include <cmath>
#include <fstream>

namespace {

// A placement object: vertex 2 is the child's origin, 1, 3 and 6 the ends of its x, y and z
// edges; the other vertices are not read.
std::string PlacementObject(const std::string& name, float x, float y, float z, float size) {
    // std::to_string writes six decimals, which is exact for the halves and quarters used here.
    auto v = [](float a, float b, float c) {
        return "v " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
    };
    // Vertices count from 0. A child at (0.5, 0, 0.25) with size 0.5 gets vertex 1 at (1, 0,
    // 0.25), vertex 2 at its origin, vertex 3 at (0.5, 0.5, 0.25) and vertex 6 at (0.5, 0, 0.75).
    // Reading one of the 9 9 9 vertices instead would give a different matrix.
    return "o " + name + "\n" + v(9, 9, 9) + v(x + size, y, z) + v(x, y, z) + v(x, y + size, z) +
           v(9, 9, 9) + v(9, 9, 9) + v(x, y, z + size) + v(9, 9, 9);
}

class SymbolsDirectoryTest : public ModelFixture {
protected:
    // The resource manager remembers files by path for the whole test, so each grove a test
    // writes gets a name of its own.
    void WriteForest(const std::string& groveObjects, const std::string& grove = "grove.obj") {
        // Both models name colours.mtl without a folder, so a copy goes beside each of them.
        WriteColours();
        WriteColours("models/");
        // The lines differ on purpose: Bush has no threshold and a path with a backslash, Rock has
        // neither model nor fade, and the Tree production alone names a file.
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

    // Declared after the base class's resource manager, so it is destroyed first.
    WorldDefinition world{&resources};
};

TEST_F(SymbolsDirectoryTest, SymbolsProductionsAndPlacementsComeFromTheFiles) {
    // The part of an object's name before the dot selects the symbol, so "Tree" and "Tree.001"
    // both place a Tree.
    WriteForest(PlacementObject("Tree", 0, 0, 0, 1) +
                PlacementObject("Tree.001", 0.5f, 0, 0.25f, 0.5f) +
                PlacementObject("Bush.002", 0, 0.5f, 0, 0.25f));
    world.LoadFromDirectory(Directory());

    ASSERT_EQ(world.Symbols().size(), 3u);
    // Symbols keep the order of their lines in symbols.txt.
    Symbol* tree = world.Symbols()[0];
    Symbol* bush = world.Symbols()[1];
    Symbol* rock = world.Symbols()[2];
    EXPECT_EQ(tree->Threshold(), 0.05f);
    // Bush sets no threshold, so this is the default.
    EXPECT_EQ(bush->Threshold(), 0.02f);
    EXPECT_FALSE(rock->GetDrawAction());

    GraphicsFrame frame(16, 16);
    const Matrix4 modelView = Matrix4::Identity();
    tree->Draw(&frame, &modelView, 1.0f, 0, true);
    bush->Draw(&frame, &modelView, 1.0f, 0, true);
    // One item for the tree's single material and two for the bush's two.
    EXPECT_EQ(frame.ItemCount(), 3u);

    ASSERT_EQ(world.Productions().size(), 3u);
    const Production* grove = world.Productions()[0];
    EXPECT_EQ(grove->Lhs(), tree);
    EXPECT_EQ(grove->Fade(), FadeIn);
    ASSERT_EQ(grove->Children().size(), 3u);
    EXPECT_EQ(grove->Children()[0].symbol, tree);
    // An origin of 0 and edges of length 1 leave the child exactly as it is.
    EXPECT_EQ(grove->Children()[0].matrix, Matrix4::Identity());
    EXPECT_EQ(grove->Children()[1].symbol, tree);
    EXPECT_EQ(grove->Children()[1].matrix,
              Multiply(Matrix4::Translation(0.5f, 0, 0.25f), Matrix4::UniformScale(0.5f)));
    EXPECT_EQ(grove->Children()[2].symbol, bush);
    EXPECT_EQ(world.Productions()[1]->Fade(), FadeOut);
    EXPECT_TRUE(world.Productions()[1]->Children().empty());
    // A production with neither fade nor file still counts as one.
    EXPECT_EQ(rock->OwnProductions().size(), 1u);
    // The grove places two Trees but is listed once.
    EXPECT_EQ(tree->ReferencingProductions(), std::vector<Production*>{world.Productions()[0]});
}

// Each failure says what is wrong and where; what was added before the failing production
// stays in the world.
TEST_F(SymbolsDirectoryTest, BadProductionFilesAreRefused) {
    // Tree's production is the one that reads a file, so each case replaces that file. In the
    // first case a valid Tree comes before the unknown Shrub, so the load fails with a child
    // already read. Six vertices are one too few, because the highest index used is 6.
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
         "Production file '" + Directory() + "/unreadable.obj' could not be loaded"},
        // Without an "o" the file is one object named after the file.
        {"unnamed.obj", "v 0 0 0\n",
         "Symbol 'unnamed' was not defined, referenced in " + Directory() + "/unnamed.obj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grove);
        // Each case gets a world of its own, so symbols from an earlier attempt cannot disturb the
        // counts.
        WorldDefinition attempt(&resources);
        WriteForest(c.objects, c.grove);
        try {
            attempt.LoadFromDirectory(Directory());
            ADD_FAILURE() << "accepted";
        } catch (const WorldDefinition::LoadException& error) {
            EXPECT_EQ(error.what(), c.message);
        }
        EXPECT_EQ(attempt.Symbols().size(), 3u);
        EXPECT_TRUE(attempt.Productions().empty());
        for (Symbol* symbol : attempt.Symbols()) {
            // No symbol may still refer to the production that failed, not even the Tree whose
            // placement was good.
            EXPECT_TRUE(symbol->ReferencingProductions().empty());
        }
    }
}

TEST_F(SymbolsDirectoryTest, ModelThatFailsToLoadIsRefused) {
    // The two trailing spaces must not become part of the path, as the expected message shows.
    Write("symbols.txt", "Tree = M:missing.obj  \n");
    try {
        world.LoadFromDirectory(Directory());
        FAIL() << "accepted";
    } catch (const WorldDefinition::LoadException& error) {
        EXPECT_EQ(error.what(),
                  "Model '" + Directory() + "/missing.obj' of symbol 'Tree' could not be loaded");
    }
}

TEST_F(SymbolsDirectoryTest, MissingOrMalformedSymbolsFileAddsNothing) {
    // Nothing has been written yet, so the scratch folder has no symbols.txt.
    try {
        world.LoadFromDirectory(Directory());
        FAIL() << "accepted";
    } catch (const RegularFile::OpenException& error) {
        EXPECT_EQ(error.Message(), "Cannot read the symbols file '" + Directory() +
                                       "/symbols.txt': No such file or directory");
    }
    Write("symbols.txt", "A =\nB -> nofade\n");
    try {
        world.LoadFromDirectory(Directory());
        FAIL() << "accepted";
    } catch (const SymbolsFile::ParseException& error) {
        EXPECT_EQ(error.Line(), 2);
    }
    EXPECT_TRUE(world.Symbols().empty());
}

}  // namespace
