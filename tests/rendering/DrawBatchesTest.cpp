/*
 * Checks how the items of a frame are gathered into batches, each one draw of several instances. A
 * test adds items to the fixture's frame, and Plan turns the resulting batches into short texts
 * that are compared with the expected list. Items are named by their matrix index, which is their
 * place in the order of adding because each item brings one matrix. The texts therefore show the
 * grouping, the order of the batches and the order of instances within each.
 */
#include "rendering/DrawBatches.h"

#include "KeyedModels.h"
#include "math/Matrix.h"
#include "rendering/GraphicsFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Owns the meshes and materials that the items point to, so that pointers stay valid while a plan
// is described and can be turned back into indices.
class DrawBatchesTest : public testing::Test {
protected:
    // Adds a mesh item at eye-space depth z; its matrix index names it.
    // A negative `xScale` mirrors the placement.
    void AddMesh(int mesh, float z, float alpha = 1.0f, int scaleLevel = 0, int material = 0,
                 bool asLines = false, float xScale = 1.0f, std::uint8_t version = 0) {
        DrawItem item;
        Matrix4 placement = Matrix4::Translation(0.0f, 0.0f, z);
        // Element 0 is the x scale. A negative value makes the determinant negative, which is what
        // turns the placement into a mirror image.
        placement[0] = xScale;
        item.matrixIndex = frame.AddMatrix(placement);
        // A negative mesh number gives an item without a mesh.
        item.mesh = mesh < 0 ? nullptr : &meshes[mesh];
        item.material = &materials[material];
        item.alpha = alpha;
        item.scaleLevel = scaleLevel;
        item.asLines = asLines;
        item.version = version;
        frame.AddDrawItem(item);
    }

    void AddLine(float z) {
        DrawItem item;
        item.kind = DrawItem::lineKind;
        item.matrixIndex = frame.AddMatrix(Matrix4::Translation(0.0f, 0.0f, z));
        item.lineVertices = ends;
        item.lighting = false;
        frame.AddDrawItem(item);
    }

    // Each batch as "<what it draws>: <the items' names in instance order>".
    std::vector<std::string> Plan() {
        batches.Plan(frame);
        std::vector<std::string> described;
        const auto instances = batches.InstanceItems();
        for (const DrawBatches::Batch& batch : batches.Batches()) {
            const DrawItem& item = *batch.item;
            // Subtracting the start of the fixture's arrays turns the pointers into the numbers
            // given to AddMesh. This holds only for meshes and materials from those two arrays.
            std::string text =
                item.kind == DrawItem::lineKind
                    ? "line"
                    : "mesh" + std::to_string(item.mesh - meshes) +
                          (item.version != 0 ? " version" + std::to_string(item.version) : "") +
                          (item.asLines ? " lines" : "") + " material" +
                          std::to_string(item.material - materials) +
                          (batch.mirrored ? " mirrored" : "");
            text += ":";
            // A batch holds no items of its own: it names a run in the shared instance list, from
            // firstInstance on, instanceCount long.
            for (std::uint32_t i = 0; i < batch.instanceCount; ++i) {
                text += " " + std::to_string(instances[batch.firstInstance + i]->matrixIndex);
            }
            described.push_back(text);
        }
        return described;
    }

    ModelMaterial materials[2] = {KeyedMaterial(1), KeyedMaterial(2)};
    Model::Mesh meshes[2] = {KeyedMesh(1), KeyedMesh(2)};
    const Vector4 ends[2] = {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}};
    // Room for 64 matrices and 64 items, far more than a test here adds.
    GraphicsFrame frame{64, 64};
    DrawBatches batches;
};

}  // namespace

// Item 4 has alpha 1.7 and still counts as opaque, so it joins 0 and 2. The batches follow their
// nearest item within a material: 0, 1 and 5 for the first material, then 3, which is nearer than
// 5 but uses the second.
TEST_F(DrawBatchesTest, OpaqueItemsOfALevelAreGroupedByMaterialMeshAndMode) {
    AddMesh(0, -1.0f);
    AddMesh(1, -2.0f);
    AddMesh(0, -3.0f);
    AddMesh(1, -4.0f, 1.0f, 0, 1);
    AddMesh(0, -5.0f, 1.7f);
    AddMesh(0, -6.0f, 1.0f, 0, 0, true);
    AddMesh(1, -7.0f);
    const std::vector<std::string> expected = {"mesh0 material0: 0 2 4", "mesh1 material0: 1 6",
                                               "mesh0 lines material0: 5", "mesh1 material1: 3"};
    EXPECT_EQ(Plan(), expected);
}

// Farthest first the transparent items run 4, 3, 2, 1, 0. Items 3 and 2 share a batch although
// their alphas are 0.25 and 0.5. Items 2 and 0 are alike but stay apart, because joining them
// would draw one of them on the wrong side of item 1.
TEST_F(DrawBatchesTest, TransparentItemsKeepTheirOrderAndOnlyNeighboursAlikeShareABatch) {
    AddMesh(0, -1.0f, 0.5f);
    AddMesh(1, -2.0f, 0.5f);
    AddMesh(0, -3.0f, 0.5f);
    AddMesh(0, -4.0f, 0.25f);
    AddMesh(0, -5.0f, 0.5f, 0, 0, true);
    AddMesh(0, -6.0f);
    // Opaque first; then the transparent ones farthest first, each blending by its own alpha.
    const std::vector<std::string> expected = {"mesh0 material0: 5", "mesh0 lines material0: 4",
                                               "mesh0 material0: 3 2", "mesh1 material0: 1",
                                               "mesh0 material0: 0"};
    EXPECT_EQ(Plan(), expected);
}

// Mirror images wind their faces the other way round, so they are drawn apart.
TEST_F(DrawBatchesTest, MirroredPlacementsAreBatchedApartFromPlainOnes) {
    AddMesh(0, -1.0f);
    AddMesh(0, -2.0f, 1.0f, 0, 0, false, -1.0f);
    AddMesh(0, -3.0f);
    // Scaled by -2 where item 1 has -1, yet both land in one batch: only the sign counts.
    AddMesh(0, -4.0f, 1.0f, 0, 0, false, -2.0f);
    // The transparent items run 6, 5, 4 from the farthest, so the plain one comes first and the
    // two mirrored neighbours share a batch.
    AddMesh(0, -5.0f, 0.5f, 0, 0, false, -1.0f);
    AddMesh(0, -6.0f, 0.5f, 0, 0, false, -1.0f);
    AddMesh(0, -7.0f, 0.5f);
    const std::vector<std::string> expected = {
        "mesh0 material0: 0 2", "mesh0 material0 mirrored: 1 3", "mesh0 material0: 6",
        "mesh0 material0 mirrored: 5 4"};
    EXPECT_EQ(Plan(), expected);
}

TEST_F(DrawBatchesTest, VersionsOfAMeshAreBatchedApart) {
    // Version 0 is the mesh itself and version n is entry n - 1 of this list, so versions 1 and 2
    // need two entries.
    meshes[0].versions.resize(2);
    AddMesh(0, -1.0f);
    AddMesh(0, -2.0f, 1.0f, 0, 0, false, 1.0f, 2);
    AddMesh(0, -3.0f, 1.0f, 0, 0, false, 1.0f, 1);
    AddMesh(0, -4.0f, 1.0f, 0, 0, false, 1.0f, 2);
    AddMesh(0, -5.0f, 0.5f, 0, 0, false, 1.0f, 2);
    AddMesh(0, -6.0f, 0.5f, 0, 0, false, 1.0f, 1);
    // Opaque batches come in the order of their nearest item, not of the version number: version 2
    // starts with item 1, version 1 with item 2.
    const std::vector<std::string> expected = {
        "mesh0 material0: 0", "mesh0 version2 material0: 1 3", "mesh0 version1 material0: 2",
        "mesh0 version1 material0: 5", "mesh0 version2 material0: 4"};
    EXPECT_EQ(Plan(), expected);
}

// Items 0 and 1 differ only in depth and scale level, and the higher level is drawn first although
// it lies farther away. The two lines are neighbours and alike but still get a batch each. Item 4
// has no mesh and appears nowhere.
TEST_F(DrawBatchesTest, ScaleLevelsAndLinesAreNeverJoinedAndItemsWithoutAMeshAreLeftOut) {
    AddMesh(0, -1.0f, 1.0f, 0);
    AddMesh(0, -2.0f, 1.0f, 1);
    AddLine(-3.0f);
    AddLine(-4.0f);
    AddMesh(-1, -5.0f);
    const std::vector<std::string> expected = {"mesh0 material0: 1", "mesh0 material0: 0",
                                               "line: 2", "line: 3"};
    EXPECT_EQ(Plan(), expected);
}

TEST_F(DrawBatchesTest, APlanReplacesTheLastOne) {
    AddMesh(0, -1.0f);
    // Called only to leave an earlier plan in the batches. After the frame is cleared, matrix
    // indices start from 0 again, so the 0 expected below is the new item.
    Plan();
    frame.Clear();
    AddMesh(1, -1.0f);
    const std::vector<std::string> expected = {"mesh1 material0: 0"};
    EXPECT_EQ(Plan(), expected);
}
