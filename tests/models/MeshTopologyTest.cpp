#include "models/MeshTopology.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr std::int32_t none = Model::Mesh::noNeighbour;

Model::Triangle Corners(std::int32_t a, std::int32_t b, std::int32_t c) {
    Model::Triangle triangle;
    triangle.indices = {a, b, c};
    return triangle;
}

TEST(MeshTopologyTest, VerticesAtOnePlaceWeldToTheFirstOfThemMinusZeroIncluded) {
    const std::vector<Model::Position> vertices{
        {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}, {1.0f, 0.0f, 0.0f}};
    EXPECT_EQ(MeshTopology::WeldedVertices(vertices), (std::vector<std::uint32_t>{0, 1, 0, 1}));
}

// Two triangles meeting at corners written twice are linked across the edge; an edge that
// three triangles share borders no single other triangle, so it links none of them.
TEST(MeshTopologyTest, EdgesLinkExactlyTwoTrianglesByWeldedCorners) {
    // Triangle 1 repeats the corners 0 and 1 as vertices 3 and 4.
    const std::vector<Model::Triangle> pair{Corners(0, 1, 2), Corners(4, 3, 5)};
    const std::vector<std::uint32_t> pairWelded{0, 1, 2, 0, 1, 5};
    EXPECT_EQ(MeshTopology::LinkedNeighbours(pair, pairWelded),
              (MeshTopology::Neighbours{{1, none, none}, {0, none, none}}));

    const std::vector<Model::Triangle> fan{Corners(0, 1, 2), Corners(1, 0, 3), Corners(0, 1, 4)};
    const std::vector<std::uint32_t> fanWelded{0, 1, 2, 3, 4};
    for (const auto& across : MeshTopology::LinkedNeighbours(fan, fanWelded)) {
        EXPECT_EQ(across, (std::array<std::int32_t, 3>{none, none, none}));
    }
}

TEST(MeshTopologyTest, PartsGatherTheTrianglesJoinedThroughNeighbours) {
    // Triangles 0 and 2 meet; 1 stands alone; 3 and 4 close a two-sided sheet.
    const MeshTopology::Neighbours neighbours{
        {2, none, none}, {none, none, none}, {none, 0, none}, {4, 4, 4}, {3, 3, 3}};
    const MeshTopology::ConnectedParts parts(neighbours);
    ASSERT_EQ(parts.Count(), 3u);
    EXPECT_EQ(std::vector<std::int32_t>(parts.Part(0).begin(), parts.Part(0).end()),
              (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(std::vector<std::int32_t>(parts.Part(1).begin(), parts.Part(1).end()),
              (std::vector<std::int32_t>{1}));
    EXPECT_EQ(std::vector<std::int32_t>(parts.Part(2).begin(), parts.Part(2).end()),
              (std::vector<std::int32_t>{3, 4}));
    EXPECT_FALSE(MeshTopology::IsClosed(parts.Part(0), neighbours));
    EXPECT_TRUE(MeshTopology::IsClosed(parts.Part(2), neighbours));
}

}  // namespace
