/*
 * Checks how one instance node is judged for a frame: culled, drawn with its own model, replaced
 * by its children, or both drawn while fading. The fixture turns a matrix into a known area, runs
 * EvaluateNode on it and looks at three results: the return value, true when the children take
 * over or join in, the alphas noted by the draw action, and the alpha left for the children. The
 * last two tests offer bounding spheres to a camera candidate one after another and check which
 * node it keeps.
 */
#include "exploration/NodeEvaluation.h"

#include "world/WorldDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// With the identity as projection, clip coordinates are the node's own eye coordinates, so a
// model-view matrix places the cube directly in normalized device coordinates.
class NodeEvaluationTest : public testing::Test {
protected:
    // The action notes the alpha and ignores the frame pointer, so `drawn` lists the node's own
    // draws in order without anything to draw on.
    NodeEvaluationTest() {
        symbol.SetDrawAction([this](GraphicsFrame*, const Matrix4*, float alpha, int, bool) {
            drawn.push_back(alpha);
        });
        node.symbol = &symbol;
    }

    // Adds one more production at each call and points the node at the newest, which is how the
    // fade table switches fades.
    void GiveProduction(FadeType fade) {
        node.production = world.AddProduction(std::make_unique<Production>(&symbol, fade));
    }

    // A cube whose projection covers x in [0, 1] and y in [0, height]: area `height`.
    static Matrix4 AreaMatrix(float height) {
        Matrix4 m = Matrix4::Identity();
        m[5] = height;
        return m;
    }

    // Resets childAlpha first, so a value other than 1 afterwards was written by this very call.
    // `drawn` is not reset and collects over several calls.
    bool Evaluate(const Matrix4& m, float alphaIn = 1.0f) {
        childAlpha = 1.0f;
        return EvaluateNode(parameters, node, m, ComputeBoundingSphere(m).eyeInside, alphaIn,
                            childAlpha, 0);
    }

    // Must stay above `symbol`, which is initialized from what this world returns.
    WorldDefinition world{nullptr};
    Symbol& symbol = *world.AddSymbol(std::make_unique<Symbol>());
    InstanceNode node{};
    RenderParameters parameters{nullptr, Matrix4::Identity(), 0.0f};
    std::vector<float> drawn;
    float childAlpha = 1.0f;
};

TEST_F(NodeEvaluationTest, BoundingSphereSurroundsTheCube) {
    const BoundingSphere far = ComputeBoundingSphere(Matrix4::Translation(-0.5f, -0.5f, -5.0f));
    EXPECT_EQ(far.centre, (Vector4{0.0f, 0.0f, -4.5f, 1.0f}));
    EXPECT_EQ(far.radiusSquared, 0.75f);
    EXPECT_FALSE(far.eyeInside);

    const BoundingSphere around = ComputeBoundingSphere(Matrix4::Translation(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(around.radiusSquared, 0.75f);
    EXPECT_TRUE(around.eyeInside);

    // 1.3 × 0.75 = 0.975: a centre at distance² 0.975 or more counts as outside.
    const BoundingSphere edge = ComputeBoundingSphere(Matrix4::Translation(-0.5f, -0.5f, -1.5f));
    // The centre lies at (0, 0, -1), so its distance² of 1 is just past 0.975.
    EXPECT_FALSE(edge.eyeInside);
}

TEST_F(NodeEvaluationTest, NodesBeyondOneSideOfTheViewAreCulled) {
    // With threshold 0 a visible node with a production is expanded, so a false result below can
    // only come from culling.
    symbol.SetThreshold(0.0f);
    GiveProduction(NoFade);
    const Matrix4 outside[] = {
        Matrix4::Translation(1.0f, 0.0f, 0.0f),     // all x ≥ 1
        Matrix4::Translation(-2.0f, -0.5f, 0.0f),   // all x ≤ -1
        Matrix4::Translation(-0.5f, 1.5f, 0.0f),    // all y > 1
        Matrix4::Translation(-0.5f, -0.5f, -2.5f),  // all z < -1
    };
    for (const Matrix4& m : outside) {
        EXPECT_FALSE(Evaluate(m));
    }
    // A node too small to expand also returns false but draws itself; the empty list tells culling
    // apart from that.
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(Evaluate(Matrix4::Translation(0.5f, 0.0f, 0.0f))) << "partly visible";
}

TEST_F(NodeEvaluationTest, NodeAroundTheEyeIsNeverCulledAndAlwaysExpanded) {
    GiveProduction(NoFade);
    // The whole view covers 2 × 2 = 4 in normalized device coordinates, so an ordinary area would
    // stay below this threshold and give false.
    symbol.SetThreshold(1000.0f);
    parameters.projection = Matrix4::Perspective(45.0f, 4.0f / 3.0f, 0.001f, 600.0f);
    EXPECT_TRUE(Evaluate(Matrix4::Translation(-0.5f, -0.5f, -0.5f)))
        << "corners behind the eye make the area infinite";
    EXPECT_TRUE(drawn.empty());
}

TEST_F(NodeEvaluationTest, LeavesAndSmallNodesDrawTheirOwnModel) {
    symbol.SetThreshold(0.0f);
    EXPECT_FALSE(Evaluate(AreaMatrix(0.5f), 0.75f)) << "a symbol without productions";
    GiveProduction(FadeIn);
    symbol.SetThreshold(0.6f);
    EXPECT_FALSE(Evaluate(AreaMatrix(0.5f), 0.25f)) << "smaller than its threshold";
    EXPECT_EQ(drawn, (std::vector<float>{0.75f, 0.25f}));
    // Neither call was given alpha 1, so this shows that alphaIn is not handed on when the
    // children are not visited.
    EXPECT_EQ(childAlpha, 1.0f);
}

TEST_F(NodeEvaluationTest, ExactlyAtTheThresholdTheChildrenReplaceTheModel) {
    GiveProduction(FadeInAndOut);
    symbol.SetThreshold(0.5f);
    EXPECT_TRUE(Evaluate(AreaMatrix(0.5f), 0.75f));
    EXPECT_TRUE(drawn.empty());
    // Inside the band FadeInAndOut would scale this alpha; the unchanged 0.75 shows that equality
    // is not treated as fading.
    EXPECT_EQ(childAlpha, 0.75f);
}

TEST_F(NodeEvaluationTest, ZeroThresholdNeverDrawsItsOwnModel) {
    GiveProduction(FadeInAndOut);
    // A band from t to 1.6 t has no width at t = 0, so even an area of 1e-6 is past it.
    symbol.SetThreshold(0.0f);
    EXPECT_TRUE(Evaluate(AreaMatrix(1e-6f), 0.5f));
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(childAlpha, 0.5f);
}

TEST_F(NodeEvaluationTest, FadeTableInTheMiddleOfTheBand) {
    // Threshold 0.25: the band is [0.25, 0.4); area 0.325 (1.3 t) is halfway.
    constexpr float AlphaIn = 0.8f;
    // Lies outside the alpha range of 0 to 1 and is copied, not calculated, so comparing it with
    // == is exact.
    constexpr float NotDrawn = -1.0f;
    struct Case {
        // An int, so that the table can hold a bare number such as 7, which is expected to act
        // like NoFade.
        int fade;
        float ownAlpha;
        float childAlpha;
    };
    const Case cases[] = {
        {FadeIn, AlphaIn, 0.5f * AlphaIn},
        {FadeOut, 0.5f * AlphaIn, AlphaIn},
        {NoFade, NotDrawn, AlphaIn},
        {FadeInAndOut, 0.5f * AlphaIn, 0.5f * AlphaIn},
        {7, NotDrawn, AlphaIn},
    };
    for (const Case& c : cases) {
        GiveProduction(static_cast<FadeType>(c.fade));
        symbol.SetThreshold(0.25f);
        // The fixture lives through all cases, so draws of the case before would spoil the count.
        drawn.clear();
        EXPECT_TRUE(Evaluate(AreaMatrix(0.325f), AlphaIn)) << "fade " << c.fade;
        if (c.ownAlpha == NotDrawn) {
            EXPECT_TRUE(drawn.empty()) << "fade " << c.fade;
        } else {
            ASSERT_EQ(drawn.size(), 1u) << "fade " << c.fade;
            EXPECT_NEAR(drawn[0], c.ownAlpha, 1e-6f) << "fade " << c.fade;
        }
        EXPECT_NEAR(childAlpha, c.childAlpha, 1e-6f) << "fade " << c.fade;
    }
}

TEST_F(NodeEvaluationTest, AboveTheBandOnlyTheChildrenDraw) {
    GiveProduction(FadeInAndOut);
    symbol.SetThreshold(0.25f);
    // 0.4 is the open upper end of the band, 1.6 × 0.25, so the fade is already complete here.
    EXPECT_TRUE(Evaluate(AreaMatrix(0.4f), 0.5f));
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(childAlpha, 0.5f);
}

TEST(CameraNodeCandidateTest, SmallestNodeAroundTheEyeWinsAndTiesKeepTheFirst) {
    InstanceNode nodes[5]{};
    auto sphere = [](float radiusSquared, bool inside) {
        return BoundingSphere{{0, 0, 0, 1}, radiusSquared, inside};
    };
    CameraNodeCandidate candidate;
    // The result is false although the candidate takes the node, so it does not report acceptance.
    EXPECT_FALSE(OfferCameraNode(candidate, &nodes[0], sphere(0.01f, false), 0));
    EXPECT_EQ(candidate.node, &nodes[0]) << "any node beats none";
    OfferCameraNode(candidate, &nodes[1], sphere(4.0f, true), 0);
    EXPECT_EQ(candidate.node, &nodes[1]) << "containing the eye beats a smaller outside node";
    OfferCameraNode(candidate, &nodes[2], sphere(1.0f, true), 0);
    OfferCameraNode(candidate, &nodes[3], sphere(1.0f, true), 0);
    EXPECT_EQ(candidate.node, &nodes[2]) << "smaller wins, equal keeps the first";
    // At level 0 this sphere would win, being the smallest around the eye; only the last argument
    // keeps it out.
    OfferCameraNode(candidate, &nodes[4], sphere(0.001f, true), 1);
    EXPECT_EQ(candidate.node, &nodes[2]) << "only scale level 0 takes part";
}

TEST(CameraNodeCandidateTest, LargestOutsideNodeWinsWhenNoneContainsTheEye) {
    InstanceNode nodes[2]{};
    CameraNodeCandidate candidate;
    OfferCameraNode(candidate, &nodes[0], {{0, 0, 0, 1}, 3.0f, false}, 0);
    OfferCameraNode(candidate, &nodes[1], {{0, 0, 0, 1}, 50.0f, false}, 0);
    EXPECT_EQ(candidate.node, &nodes[1]);
    // The offset keeps the order among outside nodes: 3 gives -99997 and 50 gives -99950, so the
    // larger one wins.
    EXPECT_EQ(candidate.score, 50.0f - 100000.0f);
}

}  // namespace
