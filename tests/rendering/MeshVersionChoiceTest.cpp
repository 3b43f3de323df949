#include "rendering/MeshVersionChoice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr float focal = 1000.0f;

// A mesh filling the unit cube with versions of the given errors, finest first.
Model::Mesh MeshWithErrors(std::initializer_list<float> errors) {
    Model::Mesh mesh;
    mesh.low = {0.0f, 0.0f, 0.0f};
    mesh.high = {1.0f, 1.0f, 1.0f};
    for (const float error : errors) {
        mesh.versions.emplace_back().error = error;
    }
    return mesh;
}

// The cube's centre `distance` ahead of the eye, scaled by `scale` about it.
Matrix4 Ahead(float distance, float scale = 1.0f) {
    Matrix4 m = Matrix4::UniformScale(scale);
    m[12] = -0.5f * scale;
    m[13] = -0.5f * scale;
    m[14] = -distance;
    return m;
}

}  // namespace

TEST(MeshVersionChoiceTest, TheCoarsestVersionWhoseErrorSpansUnderHalfAPixelIsChosen) {
    const Model::Mesh mesh = MeshWithErrors({0.001f, 0.01f, 0.1f});
    struct Case {
        std::string what;
        Matrix4 modelView;
        float focalPixels;
        int expected;
    };
    // The cube's sphere reaches 0.866 nearer than its centre; an error e spans about
    // e * focal * scale / nearest pixels.
    const Case cases[] = {
        {"large on screen: the mesh itself", Ahead(2.0f), focal, 0},
        {"a little smaller", Ahead(10.0f), focal, 1},
        {"smaller still", Ahead(50.0f), focal, 2},
        {"a few pixels: the coarsest", Ahead(1000.0f), focal, 3},
        {"shrunk by its placement", Ahead(10.0f, 0.01f), focal, 3},
        {"the eye inside it", Ahead(0.5f), focal, 0},
        {"wholly behind the eye", Ahead(-5.0f), focal, 3},
        {"a frame that chooses no versions", Ahead(1000.0f), 0.0f, 0},
        {"drawn at fewer pixels", Ahead(50.0f), focal / 10.0f, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseMeshVersion(mesh, c.modelView, c.focalPixels), c.expected) << c.what;
    }
    EXPECT_EQ(ChooseMeshVersion(MeshWithErrors({}), Ahead(1000.0f), focal), 0);
}

TEST(MeshVersionChoiceTest, FocalPixelsAreTheProjectionsScaleAtTheDrawnSize) {
    const Matrix4 projection = Matrix4::Perspective(45.0f, 4.0f / 3.0f, 0.001f, 600.0f);
    // Half the height over the tangent of half the field of view.
    EXPECT_NEAR(FocalPixels(projection, 1024, 768), 384.0 / std::tan(22.5 * M_PI / 180.0), 0.01);
    EXPECT_NEAR(FocalPixels(projection, 2048, 1536), 2.0 * FocalPixels(projection, 1024, 768),
                0.01);
}
