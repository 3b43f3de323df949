/*
 * Loads models, OBJ files and material libraries from real files in a scratch directory, through a
 * file fetcher and a resource manager. A test writes its files, makes a handle for a path and asks
 * it for the object; a null answer means that loading failed, and the reason is then looked for on
 * stderr. A model's library is fetched as part of loading the model, so the tests cover how its
 * path is found and what happens when it is absent, broken or the file itself. The last part sets
 * tight budgets and checks that loading still completes and that memory is counted by what a model
 * holds.
 */
#include "foundation/StandardAllocator.h"
#include "models/MTLFile.h"
#include "models/Model.h"
#include "models/ModelFromObjFactory.h"
#include "models/OBJFile.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceHandle.h"
#include "resources/ResourceManager.h"
#include "tests/resources/ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Models, OBJ files and libraries made by their factories through a real resource manager.
namespace {

// Far more than the small files of these tests need, so the budgets play no part unless a test
// sets its own.
constexpr std::int64_t fetcherBudget = 10000000;
constexpr std::size_t managerBudget = 100000000;

// Lines end in CR LF, and the library's path has a folder in it. The one face has four corners, so
// it becomes two triangles in a model.
const char* const quadWithMaterial =
    "mtllib materials/stone.mtl\r\n"
    "o slab\r\n"
    "v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\n"
    "usemtl stone\r\n"
    "f 1 2 3 4\r\n";

// The order of the members matters: the manager is built on the fetcher and is destroyed before
// it. Handles are locals of the tests, so they are gone before either.
class ModelResourceTest : public ::testing::Test {
protected:
    ScratchDirectory files;
    FileFetcher fetcher{fetcherBudget};
    ResourceManager manager{&StandardAllocator::Instance(), managerBudget, fetcher};
};

TEST_F(ModelResourceTest, ModelRequestsItsLibraryRelativeToTheObjFile) {
    files.Write("models/materials/stone.mtl", "newmtl stone\r\nKd 0.5 0.4 0.3\r\nd 0.75\r\n");
    const std::string path = files.Write("models/slab.obj", quadWithMaterial);
    const ResourceHandle<Model> model(&manager, path);
    ASSERT_NE(model.Get(), nullptr);
    ASSERT_EQ(model.Get()->Meshes().size(), 1u);
    const Model::Mesh& mesh = model.Get()->Meshes()[0];
    EXPECT_EQ(mesh.triangles.size(), 2u);
    ASSERT_NE(mesh.material, nullptr);
    // The d value of the library goes to dissolve alone; the fourth part of the diffuse colour
    // stays 1.
    EXPECT_EQ(mesh.material->diffuse, (std::array<float, 4>{0.5f, 0.4f, 0.3f, 1.0f}));
    EXPECT_EQ(mesh.material->dissolve, 0.75f);
}

// The name comes from the path the resource is created from, whichever kind of resource reads
// the file.
TEST_F(ModelResourceTest, FileWithoutObjectIsOneObjectNamedAfterTheFile) {
    files.Write("scans/materials/stone.mtl", "newmtl stone\nKd 0.5 0.4 0.3\n");
    const std::string path = files.Write(
        "scans/bunny.scan.obj",
        "mtllib materials/stone.mtl\nusemtl stone\nv 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    const ResourceHandle<Model> model(&manager, path);
    ASSERT_NE(model.Get(), nullptr);
    ASSERT_EQ(model.Get()->Meshes().size(), 1u);
    const Model::Mesh& mesh = model.Get()->Meshes()[0];
    // Only the last extension is dropped, so the inner dot stays in the name.
    EXPECT_EQ(mesh.modelName, "bunny.scan");
    EXPECT_EQ(mesh.triangles.size(), 1u);
    ASSERT_NE(mesh.material, nullptr);
    EXPECT_EQ(mesh.material->diffuse[0], 0.5f);

    // The same path is asked for as another type while the model is still held, and must give an
    // OBJFile of its own.
    const ResourceHandle<OBJFile> obj(&manager, path);
    ASSERT_NE(obj.Get(), nullptr);
    EXPECT_EQ(obj.Get()->Objects().at(0)->name, "bunny.scan");
}

TEST_F(ModelResourceTest, MissingOrBrokenLibraryLeavesTheModelWithoutMaterials) {
    files.Write("broken/materials/stone.mtl", "newmtl stone\nillum 7\n");
    // Nothing writes a library into the folder "missing"; the one in "broken" exists but cannot be
    // used. The model has to load in both cases, with its geometry intact.
    for (const char* folder : {"missing", "broken"}) {
        const std::string path = files.Write(std::string(folder) + "/slab.obj", quadWithMaterial);
        testing::internal::CaptureStderr();
        const ResourceHandle<Model> model(&manager, path);
        ASSERT_NE(model.Get(), nullptr) << folder;
        // Ends the capture, as the next round starts one of its own. The text is dropped here,
        // since only the resulting model matters.
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(model.Get()->Meshes().size(), 1u);
        EXPECT_EQ(model.Get()->Meshes()[0].material, nullptr) << folder;
        EXPECT_TRUE(model.Get()->Materials().empty()) << folder;
    }
}

TEST_F(ModelResourceTest, ObjFileNamingItselfAsItsLibraryDoesNotWaitForItself) {
    // The face repeats the only vertex, which is valid. If loading waited for the library under
    // the same path, Get() would not return.
    const std::string path = files.Write("self.obj", "mtllib self.obj\no x\nv 0 0 0\nf 1 1 1\n");
    const ResourceHandle<Model> model(&manager, path);
    ASSERT_NE(model.Get(), nullptr);
    EXPECT_EQ(model.Get()->Meshes().at(0).material, nullptr);
}

TEST_F(ModelResourceTest, FileThatCannotBecomeAModelFailsWithItsMessage) {
    const std::pair<const char*, const char*> cases[] = {
        {"# nothing but a comment\n", "The file declares no object (\"o\") to make a model of"},
        {"o x\nv 0 0 0\nf 1 1 2\n", "Face refers to vertex 2, but the object has 1 vertices"},
    };
    int index = 0;
    for (const auto& [text, message] : cases) {
        // Each case has a path of its own because both go through the same manager.
        const std::string path = files.Write("bad" + std::to_string(index++) + ".obj", text);
        testing::internal::CaptureStderr();
        const ResourceHandle<Model> model(&manager, path);
        EXPECT_EQ(model.Get(), nullptr) << text;
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(message), std::string::npos) << printed;
    }
}

// Each model holds its file's buffer while it waits for its library. Models that fill the
// fetcher's budget between them, or one larger than all of it, must still get their library.
TEST(ModelResourceBudgetTest, ModelsFillingTheFileBudgetStillGetTheirLibrary) {
    // Room for two of the models below but not for their library too.
    constexpr std::int64_t smallBudget = 11000;
    ScratchDirectory files;
    files.Write("materials/stone.mtl", "newmtl stone\nKd 0.5 0.4 0.3\n" + std::string(2000, '#'));
    // A comment line to the parser: it makes the file's buffer larger without changing the model.
    const std::string padding = "#" + std::string(5000, ' ') + "\n";
    const struct {
        const char* label;
        std::vector<std::string> models;
    } cases[] = {
        {"two models filling the budget", {"a.obj", "b.obj"}},
        {"one model larger than the budget", {"large.obj"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Made anew for each case, so that a library loaded by the first cannot spare the second
        // from fetching it.
        FileFetcher fetcher{smallBudget};
        ResourceManager manager{&StandardAllocator::Instance(), managerBudget, fetcher};
        const std::string text = c.models.size() == 1
                                     ? padding + padding + padding + quadWithMaterial
                                     : padding + quadWithMaterial;
        std::vector<ResourceHandle<Model>> models;
        for (const std::string& name : c.models) {
            // The handles are all made before the first Get(), so that the models can compete for
            // the budget.
            models.emplace_back(&manager, files.Write(name, text));
        }
        for (const ResourceHandle<Model>& model : models) {
            ASSERT_NE(model.Get(), nullptr);
            ASSERT_NE(model.Get()->Meshes().at(0).material, nullptr);
        }
    }
}

// The budget is charged with what a model holds, not only its object: released models make
// room for new ones, and models in use past the budget stay, with one notice.
TEST(ModelResourceBudgetTest, ModelsAreChargedWhatTheyHold) {
    ScratchDirectory files;
    std::string text = "o strip\n";
    for (int i = 0; i < 200; ++i) {
        text += "v " + std::to_string(i) + " 0 0\nv " + std::to_string(i) + " 1 0\n";
    }
    // i takes the odd values from 1 to 397, which gives 199 triangles; the first is 1 3 2.
    for (int i = 1; i + 3 <= 400; i += 2) {
        text += "f " + std::to_string(i) + " " + std::to_string(i + 2) + " " +
                std::to_string(i + 1) + "\n";
    }
    // Equal text under two paths makes two resources of the same size.
    const std::string first = files.Write("first.obj", text);
    const std::string second = files.Write("second.obj", text);
    FileFetcher fetcher{fetcherBudget};
    std::size_t footprint;
    {
        // Measures the footprint with a manager of its own, so that the budget below follows the
        // real size and nothing stays loaded from here.
        ResourceManager measuring{&StandardAllocator::Instance(), managerBudget, fetcher};
        const ResourceHandle<Model> model(&measuring, first);
        ASSERT_NE(model.Get(), nullptr);
        footprint = model.Get()->MemoryUsed();
        EXPECT_EQ(measuring.BytesInUse(), footprint);
    }

    // Room for one model but not for two: a footprint of 20000 would give a budget of 30000.
    ResourceManager manager{&StandardAllocator::Instance(), footprint + footprint / 2, fetcher};
    // Runs over the whole sequence. The exact comparison at the end thus also shows that dropping
    // the released model printed nothing.
    testing::internal::CaptureStderr();
    {
        const ResourceHandle<Model> released(&manager, first);
        ASSERT_NE(released.Get(), nullptr);
    }
    const ResourceHandle<Model> held(&manager, second);
    ASSERT_NE(held.Get(), nullptr);
    // One footprint, not two: the model released above had to go to make room for this one.
    EXPECT_EQ(manager.BytesInUse(), footprint);
    // Both models are now in use, so neither can be dropped and the total passes the budget.
    const ResourceHandle<Model> both(&manager, first);
    ASSERT_NE(both.Get(), nullptr);
    EXPECT_EQ(manager.BytesInUse(), 2 * footprint);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Notice: the models in use take " + std::to_string(2 * footprint) +
                  " bytes, more than the resource budget of " +
                  std::to_string(footprint + footprint / 2) +
                  "; they stay loaded while they are used.\n");
}

TEST_F(ModelResourceTest, ObjAndMtlFilesAreResourcesOfTheirOwn) {
    const std::string library =
        files.Write("models/materials/stone.mtl", "newmtl stone\nKd 0.5 0.4 0.3\n");
    const std::string path = files.Write("models/slab.obj", quadWithMaterial);
    const ResourceHandle<OBJFile> obj(&manager, path);
    const ResourceHandle<MTLFile> mtl(&manager, library);
    ASSERT_NE(obj.Get(), nullptr);
    ASSERT_NE(mtl.Get(), nullptr);
    // One face, as the OBJ file keeps the quad whole; it is split only when a model is built.
    EXPECT_EQ(obj.Get()->Objects().at(0)->faces.size(), 1u);
    EXPECT_EQ(obj.Get()->MaterialsByName().count("stone"), 1u);
    EXPECT_EQ(mtl.Get()->Materials().at(0)->name, "stone");
}

}  // namespace
