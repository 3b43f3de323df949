/*
 * Checks what drawing a model adds to a frame: one matrix for the whole model and one item for
 * each mesh, with the material, alpha, scale level, line mode and mesh version that go with it.
 * Each test draws small models into a frame of its own and reads the items back. No graphics
 * context is needed, since nothing here goes beyond filling the frame.
 */
#include "rendering/DrawModel.h"

#include "SquareModels.h"
#include "math/Matrix.h"
#include "rendering/GraphicsFrame.h"
#include "tests/support/HeavyModels.h"

#include <gtest/gtest.h>

#include <set>

// Not even the matrix is added, so a missing model takes up no room in the frame.
TEST(DrawModelTest, NullModelAddsNothing) {
    GraphicsFrame frame(4, 4);
    DrawModel(nullptr, frame, Matrix4::Identity(), 1.0f, 0, false);
    EXPECT_EQ(frame.MatrixCount(), 0u);
    EXPECT_EQ(frame.ItemCount(), 0u);
}

TEST(DrawModelTest, EveryMeshBecomesAnItemSharingOneMatrix) {
    Material solid;
    Material glass;
    glass.dissolve = 0.5f;
    const auto model = SquareModel({&solid, nullptr, &glass});
    const Matrix4 modelView = Matrix4::Translation(1.0f, 2.0f, -3.0f);
    GraphicsFrame frame(4, 8);
    // Takes index 0, so that the items must point to index 1; an index left at zero would
    // otherwise pass unnoticed.
    frame.AddMatrix(Matrix4::Identity());
    DrawModel(model.get(), frame, modelView, 1.0f, 2, true);

    ASSERT_EQ(frame.MatrixCount(), 2u);
    EXPECT_EQ(frame.GetMatrix(1), modelView);
    ASSERT_EQ(frame.ItemCount(), 3u);
    // The frame hands items back in drawing order, not in the model's order, so the test counts
    // distinct meshes instead of comparing positions.
    std::set<const Model::Mesh*> meshes;
    for (const DrawItem* item : frame.OrderedItems()) {
        EXPECT_EQ(item->kind, DrawItem::meshKind);
        EXPECT_EQ(item->matrixIndex, 1u);
        EXPECT_EQ(item->material, item->mesh->material);
        EXPECT_EQ(item->scaleLevel, 2);
        EXPECT_TRUE(item->asLines);
        EXPECT_TRUE(item->lighting);
        meshes.insert(item->mesh);
    }
    EXPECT_EQ(meshes.size(), 3u);
}

// The cap applies to the fade before the product: dissolve 0.5 with fade 1.7 gives 0.5, not 0.85.
// A mesh without material counts as fully solid, so fade 0.3 stays 0.3 and fade 2 becomes 1.
TEST(DrawModelTest, AlphaIsDissolveTimesTheFadeCappedAtOne) {
    struct Case {
        float dissolve;  // negative: a mesh without material
        float fade;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 1.7f, 1.0f},  {0.5f, 1.0f, 0.5f},  {0.5f, 1.7f, 0.5f},
        {0.5f, 0.5f, 0.25f}, {-1.0f, 0.3f, 0.3f}, {-1.0f, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        Material material;
        material.dissolve = c.dissolve;
        const auto model = SquareModel({c.dissolve < 0.0f ? nullptr : &material});
        GraphicsFrame frame(1, 1);
        DrawModel(model.get(), frame, Matrix4::Identity(), c.fade, 0, false);
        ASSERT_EQ(frame.ItemCount(), 1u);
        EXPECT_FLOAT_EQ(frame.OrderedItems()[0]->alpha, c.expected)
            << "dissolve " << c.dissolve << ", fade " << c.fade;
    }
}

TEST(DrawModelTest, FarMeshesAreDrawnAndCountedInTheVersionTheFrameChooses) {
    const auto ball = MakeBumpyBall({});
    const Model::Mesh& mesh = ball->Meshes().front();
    // Without versions the second case would expect 0 like the others, and there would be no last
    // version to count triangles in.
    ASSERT_FALSE(mesh.versions.empty());
    const Matrix4 far = Matrix4::Translation(-0.5f, -0.5f, -1000.0f);
    struct Case {
        float focalPixels;
        Matrix4 modelView;
        std::size_t expectedVersion;
    };
    // With focal pixels at 0 the full mesh is used at any distance. At 1000, a unit of length 1000
    // away covers about one pixel and the last version is chosen; 2 away it covers about 500 and
    // the full mesh stays.
    const Case cases[] = {{0.0f, far, 0},
                          {1000.0f, far, mesh.versions.size()},
                          {1000.0f, Matrix4::Translation(-0.5f, -0.5f, -2.0f), 0}};
    for (const Case& c : cases) {
        GraphicsFrame frame(1, 1);
        frame.SetFocalPixels(c.focalPixels);
        DrawModel(ball.get(), frame, c.modelView, 1.0f, 0, false);
        ASSERT_EQ(frame.ItemCount(), 1u);
        EXPECT_EQ(frame.GetItem(0).version, c.expectedVersion);
        EXPECT_EQ(frame.TriangleCount(), c.expectedVersion == 0
                                             ? mesh.triangles.size()
                                             : mesh.versions.back().TriangleCount());
    }
}
