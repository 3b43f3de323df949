#include "foundation/Exceptions.h"
#include "models/MTLFile.h"
#include "models/Model.h"
#include "models/ModelFromObjFactory.h"
#include "models/OBJFile.h"
#include "tests/models/ModelTestSupport.h"
#include "tests/support/SourceFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// Real OBJ and MTL files made by other projects: each either becomes a model or is refused with
// the message and line the reader's rules give. In files without an "o" line, or with data
// before the first, that data is the first object.
namespace {

const std::filesystem::path sharedModels = SharedModelsFolder();

// The row {1, 0, 8, 12} stands for one mesh, no material, 8 vertices and 12 triangles. Vertices
// and triangles are sums over the meshes of the model.
struct Loaded {
    std::size_t meshes;
    // Compared with the size of the model's material list, so it is the length of that list and
    // not a count taken over the meshes.
    std::size_t meshesWithMaterial;
    std::size_t vertices;
    std::size_t triangles;
};

struct Refused {
    int line = 0;
    const char* message = nullptr;
};

struct ObjCase {
    const char* path;
    Loaded loaded;
    Refused refused;  // used when it has a message
};

constexpr const char* tooManyCorners = "Reading a face that has an unsupported number of vertices";

const ObjCase objCases[] = {
    {"assimp/test/models/OBJ/box.obj", {1, 0, 8, 12}, {}},
    {"assimp/test/models/OBJ/box_longline.obj", {}, {24, tooManyCorners}},
    // Its "usemtl" name has three trailing blanks where the library's has one: no match.
    {"assimp/test/models/OBJ/box_mat_with_spaces.obj", {1, 0, 8, 12}, {}},
    {"assimp/test/models/OBJ/box_without_lineending.obj", {1, 0, 8, 12}, {}},
    {"assimp/test/models/OBJ/concave_polygon.obj", {}, {77, tooManyCorners}},
    {"assimp/test/models/OBJ/cube_mtllib_after_g.obj", {1, 0, 8, 12}, {}},
    {"assimp/test/models/OBJ/empty_mat.obj", {1, 1, 130, 256}, {}},
    {"assimp/test/models/OBJ/mtl_different_folder.obj", {1, 1, 8, 12}, {}},
    {"assimp/test/models/OBJ/spider.obj", {4, 4, 762, 1368}, {}},
    // Its "l" and "p" statements are ignored.
    {"assimp/test/models/OBJ/testmixed.obj", {1, 0, 8, 12}, {}},
    // Vertices no face uses are left out.
    {"common-3d-test-models/data/stanford-bunny.obj", {1, 0, 34834, 69451}, {}},
    // CR LF lines and a library that does not exist: drawn with the default material.
    {"directx-sdk-samples/Media/SubD10/shipquads.obj", {1, 0, 480, 964}, {}},
    {"openfoam-dev/tutorials/incompressibleFluid/drivaerFastback/constant/geometry/body.obj",
     {1, 0, 125446, 250962},
     {}},
    {"openfoam-dev/tutorials/incompressibleFluid/windAroundBuildings/constant/geometry/"
     "buildings.obj",
     {1, 0, 200062, 400020},
     {}},
    {"rapidobj/tests/data/primitives/primitives.obj",
     {},
     {11,
      "Face refers to vertex -1, but the object has 8 vertices (negative indices are not "
      "supported)"}},
    // Later objects use negative indices; only the first becomes the model.
    {"tinyobjloader/models/cornell_box.obj", {1, 1, 12, 6}, {}},
    {"tinyobjloader/models/cube.obj", {3, 3, 16, 12}, {}},
    {"tinyobjloader/models/issue-161-inconsistent-f.obj", {1, 0, 8, 12}, {}},
    // Every "v" and "vn" comes before the first "o": they make the first object, which has no
    // faces, and the objects after it have no vertices of their own.
    {"tinyobjloader/models/issue-235-usemtl-then-o.obj", {0, 0, 0, 0}, {}},
    {"tinyobjloader/models/no_material.obj", {1, 0, 12, 6}, {}},
    {"tinyobjloader/models/pbr-mat-ext.obj", {1, 1, 4, 2}, {}},
    {"tinyobjloader/models/usemtl-issue-68.obj", {2, 2, 226, 400}, {}},
};

class SharedModelFilesTest : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running. Only a missing folder is excused: once it
    // exists, a single missing file fails the test.
    void SetUp() override {
        if (!std::filesystem::is_directory(sharedModels)) {
            GTEST_SKIP() << "no shared models at " << sharedModels;
        }
    }
};

TEST_F(SharedModelFilesTest, EveryObjFileLoadsOrIsRefusedAsTheRulesSay) {
    for (const ObjCase& c : objCases) {
        const std::filesystem::path path = sharedModels / c.path;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        try {
            const OBJFile file(in, LibrariesBeside(path), path.stem().string());
            const Model model = ModelFromObjFactory::ModelOf(*file.Objects().at(0));
            Loaded actual{model.Meshes().size(), model.Materials().size(), 0, 0};
            for (const Model::Mesh& mesh : model.Meshes()) {
                actual.vertices += mesh.vertices.size();
                actual.triangles += mesh.triangles.size();
            }
            EXPECT_EQ(c.refused.message, nullptr) << c.path << " should have been refused";
            EXPECT_EQ(actual.meshes, c.loaded.meshes) << c.path;
            EXPECT_EQ(actual.meshesWithMaterial, c.loaded.meshesWithMaterial) << c.path;
            EXPECT_EQ(actual.vertices, c.loaded.vertices) << c.path;
            EXPECT_EQ(actual.triangles, c.loaded.triangles) << c.path;
        } catch (const ParseException& e) {
            ASSERT_NE(c.refused.message, nullptr) << c.path << " refused: " << e.what();
            EXPECT_EQ(e.Line(), c.refused.line) << c.path;
            EXPECT_STREQ(e.what(), c.refused.message) << c.path;
        }
    }
}

// Nothing is caught here, so a library that throws fails the test and those after it go unread.
TEST_F(SharedModelFilesTest, EveryMtlFileLoads) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"assimp/test/models/OBJ/box_spaces.mtl", 12},
        {"assimp/test/models/OBJ/concave_polygon.mtl", 1},
        {"assimp/test/models/OBJ/cube_mtllib_after_g.mtl", 1},
        {"assimp/test/models/OBJ/empty_mat.mtl", 1},
        {"assimp/test/models/OBJ/folder/mtl_different_folder.mtl", 1},
        {"assimp/test/models/OBJ/spider.mtl", 5},
        {"tinyobjloader/models/cornell_box.mtl", 5},
        {"tinyobjloader/models/cube.mtl", 5},
        {"tinyobjloader/models/issue-235.mtl", 2},
        {"tinyobjloader/models/pbr-mat-ext.mtl", 1},
        {"tinyobjloader/models/usemtl-issue-68.mtl", 2},
    };
    for (const auto& [name, count] : cases) {
        std::ifstream in(sharedModels / name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        const MTLFile library(in, nullptr);
        EXPECT_EQ(library.Materials().size(), count) << name;
    }
}

TEST_F(SharedModelFilesTest, MaterialDetailsSurviveTheRealFilesQuirks) {
    std::ifstream crlf(sharedModels / "assimp/test/models/OBJ/cube_mtllib_after_g.mtl",
                       std::ios::binary);
    EXPECT_EQ(MTLFile(crlf, nullptr).Materials().at(0)->name, "MyMaterial");

    std::ifstream empty(sharedModels / "assimp/test/models/OBJ/empty_mat.mtl", std::ios::binary);
    EXPECT_EQ(MTLFile(empty, nullptr).Materials().at(0)->name, "");

    const std::filesystem::path cornell = sharedModels / "tinyobjloader/models/cornell_box.obj";
    std::ifstream in(cornell, std::ios::binary);
    const OBJFile file(in, LibrariesBeside(cornell));
    EXPECT_EQ(file.Objects().size(), 9u);
    EXPECT_EQ(file.ObjectsByName().count("floor"), 1u);
    const Model model = ModelFromObjFactory::ModelOf(*file.Objects()[0]);
    const ModelMaterial& white = *model.Meshes().at(0).material;
    EXPECT_EQ(white.diffuse, (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
}

}  // namespace
