/*
 * Checks how an object of an OBJ file becomes a model: faces split into triangles, grouped into
 * one mesh per material, with vertices shared inside a mesh and normals taken from the file or
 * computed. The OBJ text is parsed from memory, its libraries come from a table of strings, and
 * the parsed object goes to the factory's ModelOf. The tests compare the resulting indices,
 * normals, materials and order keys with values worked out by hand. Some go through Create and
 * Destroy instead, where the factory builds the model in memory that the test provides.
 */
#include "models/Model.h"

#include "foundation/Exceptions.h"
#include "models/ModelFromObjFactory.h"
#include "tests/models/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <sstream>
#include <string>

namespace {

using Normal = Model::Normal;

// Has no "o" line, so a test can put its own header in front. The corners of each quad run
// counter-clockwise seen from outside: the first, 1 4 3 2, lies at z = 0 and its normal is
// (0,0,-1).
const char* const unitCube =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 3 4 8 7\nf 2 3 7 6\nf 4 1 5 8\n";

// Callers often pass a temporary file that is gone when they look at the model, so the model must
// not refer back to it.
Model BuildFirstObject(const OBJFile& file) {
    return ModelFromObjFactory::ModelOf(*file.Objects().at(0));
}

// Not normalised. FlatNormalIsTheNormalisedCrossProduct compares floats exactly, so changing the
// type or the order of the operations here can break it.
Normal Cross(const Model::Position& a, const Model::Position& b, const Model::Position& c) {
    const float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const float vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

TEST(ModelTest, CubeOfQuadsGivesOneMeshWithSharedVerticesAndOutwardFlatNormals) {
    LibraryTable libraries;
    libraries.Add("m.mtl", "newmtl grey\nKa 0.1 0.1 0.1\nKd 0.5 0.5 0.5\nd 0.5\nillum 2\n");
    const OBJFile file(std::string("mtllib m.mtl\no cube\nusemtl grey\n") + unitCube,
                       libraries.Source());
    const Model model = BuildFirstObject(file);
    ASSERT_EQ(model.Meshes().size(), 1u);
    ASSERT_EQ(model.Materials().size(), 1u);
    const Model::Mesh& mesh = model.Meshes()[0];
    EXPECT_EQ(mesh.material, model.Materials()[0].get());
    EXPECT_EQ(mesh.material->diffuse, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(mesh.material->dissolve, 0.5f);
    EXPECT_TRUE(mesh.material->specularLighting);
    // Six quads have 24 corners, but the mesh keeps each of the 8 positions once.
    EXPECT_EQ(mesh.vertices.size(), 8u);
    ASSERT_EQ(mesh.triangles.size(), 12u);
    for (const Model::Triangle& t : mesh.triangles) {
        ASSERT_TRUE(t.hasNormals);
        const Normal& n = t.normals[0];
        EXPECT_EQ(t.normals[1], n);
        EXPECT_EQ(t.normals[2], n);
        EXPECT_FLOAT_EQ(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f);
        // Outward: the normal points away from the cube's centre.
        const Model::Position& p = mesh.vertices[t.indices[0]];
        // For the face at z = 0 the normal is (0,0,-1) and p[2] - 0.5 is -0.5, so this gives 0.5.
        // A face wound the wrong way would give -0.5.
        const float outward = n[0] * (p[0] - 0.5f) + n[1] * (p[1] - 0.5f) + n[2] * (p[2] - 0.5f);
        EXPECT_GT(outward, 0.0f);
    }
}

TEST(ModelTest, QuadSplitsIntoTwoTrianglesWithTheFacesWinding) {
    const Model model =
        BuildFirstObject(ReadObj("o q\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n"));
    const Model::Mesh& mesh = model.Meshes().at(0);
    ASSERT_EQ(mesh.triangles.size(), 2u);
    EXPECT_EQ(mesh.triangles[0].indices, (std::array<std::int32_t, 3>{0, 1, 2}));
    // The second triangle starts at the fourth corner and shares the diagonal from 0 to 2. Its
    // order 3, 0, 2 runs the same way round as the quad, so both normals point along +z.
    EXPECT_EQ(mesh.triangles[1].indices, (std::array<std::int32_t, 3>{3, 0, 2}));
    for (const Model::Triangle& t : mesh.triangles) {
        EXPECT_EQ(t.normals[0], (Normal{0, 0, 1}));
    }
}

TEST(ModelTest, FacesAreGroupedByMaterialInOrderOfFirstUse) {
    LibraryTable libraries;
    libraries.Add("ab.mtl", "newmtl A\nKd 1 0 0\nnewmtl B\nKd 0 1 0\n");
    const OBJFile file(
        "mtllib ab.mtl\no x\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
        "f 1 2 3\n"
        "usemtl A\nf 1 2 3\n"
        "usemtl B\nf 2 4 3\n"
        "usemtl A\nf 2 4 3\n"
        "usemtl unknown\nf 3 2 4\n",
        libraries.Source());
    const Model model = BuildFirstObject(file);
    ASSERT_EQ(model.Meshes().size(), 3u);
    // The unknown name adds no material, although a face uses it.
    ASSERT_EQ(model.Materials().size(), 2u);
    const Model::Mesh& none = model.Meshes()[0];
    const Model::Mesh& a = model.Meshes()[1];
    const Model::Mesh& b = model.Meshes()[2];
    EXPECT_EQ(none.material, nullptr);
    EXPECT_EQ(a.material->diffuse[0], 1.0f);
    EXPECT_EQ(b.material->diffuse[1], 1.0f);
    EXPECT_EQ(model.Materials()[0].get(), a.material);
    // The unknown material's face joins the faces without a material.
    EXPECT_EQ(none.triangles.size(), 2u);
    // The faces 1 2 3 and 3 2 4 share two vertices, so four are enough.
    EXPECT_EQ(none.vertices.size(), 4u);
    // The third face lands in mesh A and shares the vertices 2 and 3 already there.
    ASSERT_EQ(a.triangles.size(), 2u);
    EXPECT_EQ(a.vertices.size(), 4u);
    // Mesh A met the vertices in the order 1, 2, 3 and then 4, so the file's face 2 4 3 becomes 1,
    // 3, 2 when counted from 0.
    EXPECT_EQ(a.triangles[1].indices, (std::array<std::int32_t, 3>{1, 3, 2}));
    // Mesh B has its own copies, in order of first use.
    EXPECT_EQ(b.vertices, (std::vector<Model::Position>{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
}

// Draw order groups by these keys: they must follow the content, never where it was allocated.
TEST(ModelTest, OrderKeysFollowTheMaterialsAndTheGeometry) {
    LibraryTable libraries;
    libraries.Add("ab.mtl", "newmtl A\nKd 1 0 0\nnewmtl B\nKd 0 1 0\nnewmtl C\nKd 1 0 0\n");
    const std::string object = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";
    // Object y repeats both triangles of A and C but swaps the two materials. As A and C have
    // equal values, y's first mesh must match x's first, and y's second must match x's third.
    const OBJFile file("mtllib ab.mtl\no x\n" + object +
                           "usemtl A\nf 1 2 3\nusemtl B\nf 1 2 3\nusemtl C\nf 2 4 3\n"
                           "o y\n" +
                           object + "usemtl C\nf 1 2 3\nusemtl A\nf 2 4 3\n",
                       libraries.Source());
    const Model x = ModelFromObjFactory::ModelOf(*file.Objects().at(0));
    const Model y = ModelFromObjFactory::ModelOf(*file.Objects().at(1));
    const Model::Mesh& a = x.Meshes()[0];
    const Model::Mesh& b = x.Meshes()[1];
    const Model::Mesh& c = x.Meshes()[2];
    EXPECT_EQ(a.material->orderKey, c.material->orderKey) << "A and C differ only in name";
    EXPECT_NE(a.material->orderKey, b.material->orderKey);
    EXPECT_NE(a.orderKey, b.orderKey) << "same triangle, other material";
    EXPECT_EQ(y.Meshes()[0].orderKey, a.orderKey) << "same triangle, same material values";
    EXPECT_EQ(y.Meshes()[1].orderKey, c.orderKey);
    EXPECT_NE(a.orderKey, c.orderKey) << "other triangle";
    // A mesh's key leaves its top three bits zero and a material's key its top bit. Code that
    // packs more into those bits relies on this, so a change to how keys are made must keep it.
    EXPECT_EQ(a.orderKey >> 61, 0u);
    EXPECT_EQ(a.material->orderKey >> 63, 0u);
}

TEST(ModelTest, FileNormalsAreUsedOnlyWhereAllThreeCornersHaveOne) {
    const Model model =
        BuildFirstObject(ReadObj("o q\nv 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\n"
                                 "vn 1 0 0\nvn 0 1 0\nvn 0 0 -1\n"
                                 "f 1//1 2//2 3//3 4\n"));
    const Model::Mesh& mesh = model.Meshes().at(0);
    ASSERT_EQ(mesh.triangles.size(), 2u);
    EXPECT_EQ(mesh.triangles[0].normals,
              (std::array<Normal, 3>{Normal{1, 0, 0}, Normal{0, 1, 0}, Normal{0, 0, -1}}));
    // This triangle has the corners 4, 1 and 3, and corner 4 has no normal. The flat normal then
    // replaces all three, even those that the file gives for corners 1 and 3.
    EXPECT_EQ(mesh.triangles[1].normals,
              (std::array<Normal, 3>{Normal{0, 0, 1}, Normal{0, 0, 1}, Normal{0, 0, 1}}));
}

TEST(ModelTest, FlatNormalIsTheNormalisedCrossProduct) {
    const Model model =
        BuildFirstObject(ReadObj("o t\nv 0.1 0.2 0.3\nv 1.7 -0.4 2.5\nv -3 0.9 0.25\nf 1 2 3\n"));
    const Model::Mesh& mesh = model.Meshes().at(0);
    // The vertices are used in the file's order, so indices 0, 1 and 2 are the corners of the only
    // face.
    const Normal n = Cross(mesh.vertices[0], mesh.vertices[1], mesh.vertices[2]);
    const float inverse = 1.0f / std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    EXPECT_EQ(mesh.triangles[0].normals[0],
              (Normal{n[0] * inverse, n[1] * inverse, n[2] * inverse}));
}

TEST(ModelTest, TrianglesWithoutAreaGetAUnitNormal) {
    // Four ways for the cross product to fail: corners on one line, one corner three times, sides
    // of 1e-30 whose product underflows to zero, and sides of 1e30 whose product overflows to
    // infinity. Plain division by the length would give NaN or infinity.
    const Model model = BuildFirstObject(ReadObj(
        "o z\nv 0 0 0\nv 1 1 1\nv 2 2 2\nv 1e-30 0 0\nv 0 1e-30 0\nv 1e30 1e30 0\nv -1e30 1e30 0\n"
        "f 1 2 3\nf 1 1 1\nf 1 4 5\nf 1 6 7\n"));
    for (const Model::Triangle& t : model.Meshes().at(0).triangles) {
        const Normal& n = t.normals[0];
        EXPECT_TRUE(std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2]));
        EXPECT_FLOAT_EQ(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f);
    }
}

TEST(ModelTest, ObjectWithoutFacesGivesAModelWithoutMeshes) {
    // The vertex alone makes no mesh, not even an empty one.
    const Model model = BuildFirstObject(ReadObj("o empty\nv 1 2 3\n"));
    EXPECT_TRUE(model.Meshes().empty());
    EXPECT_TRUE(model.Materials().empty());
}

TEST(ModelTest, IndicesOutsideTheObjectAreRejectedWithTheFacesLine) {
    struct Case {
        const char* face;
        const char* message;
    };
    // A missing vertex index reads as 0, which is out of range because indices start at 1. Numbers
    // too large for 32 bits are held at 2147483647, or its negative, instead of wrapping round to
    // an index that might exist.
    const Case cases[] = {
        {"f 1 2 4", "Face refers to vertex 4, but the object has 3 vertices"},
        {"f 1 2 -1",
         "Face refers to vertex -1, but the object has 3 vertices (negative indices "
         "are not supported)"},
        {"f 0 1 2", "Face refers to vertex 0, but the object has 3 vertices"},
        {"f /1/1 2 3", "Face refers to vertex 0, but the object has 3 vertices"},
        {"f 1//2 2 3", "Face refers to normal 2, but the object has 1 normals"},
        {"f 1//-2 2 3",
         "Face refers to normal -2, but the object has 1 normals (negative "
         "indices are not supported)"},
        {"f 1 2 3 99999999999", "Face refers to vertex 2147483647, but the object has 3 vertices"},
        {"f 1 2 3 -99999999999",
         "Face refers to vertex -2147483647, but the object has 3 "
         "vertices (negative indices are not supported)"},
    };
    for (const Case& c : cases) {
        const OBJFile file = ReadObj(std::string("o x\nv 0 0 0\nv 1 0 0\n# c\nv 0 1 0\nvn 0 0 1\n"
                                                 "f 1 2 3\n") +
                                     c.face + "\n");
        try {
            Model model = ModelFromObjFactory::ModelOf(*file.Objects()[0]);
            ADD_FAILURE() << "no error for: " << c.face;
        } catch (const ParseException& e) {
            EXPECT_EQ(e.Line(), 8) << c.face;
            EXPECT_EQ(e.what(), std::string(c.message)) << c.face;
        }
    }
}

TEST(ModelTest, FactoryRefusesAFileWithoutObjectsAtItsLastLine) {
    ModelFromObjFactory factory(nullptr);
    // Create builds the model in place, so the bytes need a Model's size and alignment. Here it
    // throws, no model exists, and Destroy must not be called.
    alignas(Model) unsigned char memory[sizeof(Model)];
    std::istringstream in("# exported\n\n# nothing else\n");
    try {
        factory.Create(memory, in);
        ADD_FAILURE() << "a file without objects made a model";
    } catch (const ParseException& e) {
        // Blank and comment lines count, so the last line is 3.
        EXPECT_EQ(e.Line(), 3);
        EXPECT_STREQ(e.what(), "The file declares no object (\"o\") to make a model of");
    }
}

TEST(ModelTest, FactoryBuildsTheFirstObjectOnly) {
    ModelFromObjFactory factory(nullptr);
    alignas(Model) unsigned char memory[sizeof(Model)];
    // The first object has one face and the second two, so the triangle count tells which was
    // built.
    std::istringstream in("o first\nv 0 0 0\nf 1 1 1\no second\nv 0 0 0\nf 1 1 1\nf 1 1 1\n");
    factory.Create(memory, in);
    const Model& model = *std::launder(reinterpret_cast<Model*>(memory));
    EXPECT_EQ(model.Meshes().at(0).triangles.size(), 1u);
    // The byte array runs no destructor, so without this call what the model holds would leak.
    factory.Destroy(memory);
}

TEST(ModelTest, ReportsTheMemoryItHolds) {
    const Model model = BuildFirstObject(ReadObj(unitCube));
    // A lower bound for the cube's 8 vertices and 12 triangles; spare capacity and other members
    // may add to it.
    EXPECT_GE(model.MemoryUsed(),
              sizeof(Model) + 8 * sizeof(Model::Position) + 12 * sizeof(Model::Triangle));
}

}  // namespace
