/*
 * Checks the example worlds against what each is meant to show. The three .tsy files are run
 * twice: without a resource manager, to inspect their model files as text and compare a saved copy
 * byte for byte, and with the one from ModelFixture, to load the models. The folder example goes
 * through WorldSource instead. The last tests look at content, following symbols and productions
 * for recursion, nesting and fade types.
 */
#include "tests/support/SourceFolders.h"
#include "tests/world/ModelFixture.h"
#include "tests/world/ScratchFolder.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldDefinition.h"
#include "world/WorldSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

const std::filesystem::path examples = ExampleWorldsFolder();

// Binary mode keeps line endings as they are, so a changed newline counts as a difference. A file
// that cannot be opened reads as empty.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The parameter is a file name inside the examples folder.
class ExampleWorldsTest : public testing::TestWithParam<const char*> {};

// Every example loads, names model files that are there and light enough for a software
// renderer, and saves back to the same bytes.
TEST_P(ExampleWorldsTest, LoadsWithItsModelsAndSavesUnchanged) {
    const std::filesystem::path file = examples / GetParam();
    ToolWorldDefinition world(nullptr, file);
    // Without this a world with no symbols would pass, as the loop below would check nothing.
    ASSERT_FALSE(world.Symbols().empty());
    for (const auto& symbol : world.Symbols()) {
        SCOPED_TRACE(symbol->Name());
        ASSERT_NE(symbol->GetModelInfo(), nullptr);
        const std::filesystem::path model = symbol->GetModelInfo()->path;
        ASSERT_TRUE(std::filesystem::is_regular_file(model));
        std::ifstream obj(model);
        int faces = 0;
        for (std::string line; std::getline(obj, line);) {
            // Searching backwards from position 0 can match at the start of the line alone. "f 1 2
            // 3" adds one face, and so does a face with more corners.
            faces += line.rfind("f ", 0) == 0 ? 1 : 0;
        }
        EXPECT_GT(faces, 0);
        EXPECT_LE(faces, 4000);
    }

    // A copy beside the same relative models folder must come out identical.
    const ScratchFolder scratch("tessary-example");
    const std::filesystem::path copy = scratch.Path() / GetParam();
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    {
        // The copy is saved over the file it was loaded from, and the world is gone before the
        // bytes are compared.
        ToolWorldDefinition reloaded(nullptr, copy);
        reloaded.Save(copy);
    }
    EXPECT_EQ(ReadAll(copy), ReadAll(file));
}

// ModelFixture is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ExampleModelsTest : public ModelFixture, public testing::WithParamInterface<const char*> {};

// The generated OBJ and MTL files go through the engine's own readers: every model loads, and
// every mesh has a material from its library.
TEST_P(ExampleModelsTest, EveryModelLoadsWithItsMaterials) {
    // The world is a local, so it is destroyed before the fixture's resource manager that it uses.
    ToolWorldDefinition world(&resources, examples / GetParam());
    for (const auto& symbol : world.Symbols()) {
        SCOPED_TRACE(symbol->Name());
        const Model* model = symbol->GetModelInfo()->model.Get();
        ASSERT_NE(model, nullptr);
        ASSERT_FALSE(model->Meshes().empty());
        for (const Model::Mesh& mesh : model->Meshes()) {
            EXPECT_NE(mesh.material, nullptr);
        }
    }
}

class ExampleFolderWorldTest : public ModelFixture {};

// The folder example loads as the explorer loads folders, models and all (a model that does
// not load is refused).
TEST_F(ExampleFolderWorldTest, LoadsWithEveryModel) {
    WorldSource source(examples / "spiral", &resources);
    const WorldDefinition& world = source.World();
    // The counts here and below belong to this example and must change along with its files.
    ASSERT_EQ(world.Symbols().size(), 4u);
    for (const Symbol* symbol : world.Symbols()) {
        EXPECT_TRUE(symbol->GetDrawAction());
    }
    EXPECT_EQ(world.Productions().size(), 3u);
}

// The same files are listed for both suites, so a new example has to be added to each list.
INSTANTIATE_TEST_SUITE_P(Examples, ExampleModelsTest,
                         testing::Values("self-similar.tsy", "surroundings.tsy", "fades.tsy"));

INSTANTIATE_TEST_SUITE_P(Examples, ExampleWorldsTest,
                         testing::Values("self-similar.tsy", "surroundings.tsy", "fades.tsy"));

// Expanding any symbol far enough meets smaller copies of that symbol again.
bool Recurs(const Symbol* symbol) {
    // Searches the children depth first. The set keeps a symbol from being opened twice, so a loop
    // that misses the start still ends: with A made of B, B of C and C of B, the search from A
    // visits B and C once and returns false.
    std::set<const Symbol*> reached;
    std::vector<const Symbol*> open{symbol};
    while (!open.empty()) {
        const Symbol* current = open.back();
        open.pop_back();
        for (const Production* production : current->OwnProductions()) {
            for (const ProductionChild& child : production->Children()) {
                // Tested before the set is consulted, so a symbol that is its own direct child is
                // found at once.
                if (child.symbol == symbol) {
                    return true;
                }
                if (reached.insert(child.symbol).second) {
                    open.push_back(child.symbol);
                }
            }
        }
    }
    return false;
}

TEST(ExampleWorldContentTest, SelfSimilarSymbolsAreMadeOfSmallerCopies) {
    ToolWorldDefinition world(nullptr, examples / "self-similar.tsy");
    for (const auto& symbol : world.Symbols()) {
        SCOPED_TRACE(symbol->Name());
        EXPECT_TRUE(Recurs(symbol->EngineSymbol()));
    }
    for (const auto& production : world.Productions()) {
        for (const Transform& transform : production->Transforms()) {
            // Recursion alone does not make the copies smaller, so each placement must shrink its
            // child; a scale of exactly 1 fails.
            EXPECT_LT(transform.scale, 1.0f);
        }
    }
}

TEST(ExampleWorldContentTest, EverySurroundingsSymbolSitsInsideAnother) {
    ToolWorldDefinition world(nullptr, examples / "surroundings.tsy");
    for (const auto& symbol : world.Symbols()) {
        SCOPED_TRACE(symbol->Name());
        // A symbol that no production places would be an outermost one, and this example must not
        // have any.
        EXPECT_FALSE(symbol->EngineSymbol()->ReferencingProductions().empty());
    }
}

TEST(ExampleWorldContentTest, FadesUsesEveryFadeType) {
    ToolWorldDefinition world(nullptr, examples / "fades.tsy");
    // The set drops repeats, so the comparison fails on a missing fade type but not on one used
    // several times.
    std::set<FadeType> fades;
    for (const auto& production : world.Productions()) {
        fades.insert(production->EngineProduction()->Fade());
    }
    EXPECT_EQ(fades, (std::set<FadeType>{FadeIn, FadeOut, NoFade, FadeInAndOut}));
}

}  // namespace
