#include "models/SolidPieces.h"

#include "models/ModelFromObjFactory.h"
#include "tests/models/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

Model BuildFirstObject(const OBJFile& file) {
    return ModelFromObjFactory::ModelOf(*file.Objects().at(0));
}

// The unit cube of eight shared corners, its faces facing outwards.
const char* const unitCube =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 3 4 8 7\nf 2 3 7 6\nf 4 1 5 8\n";

// What the frame thread reads of a mesh to learn what it hides: its bounds, which triangles
// meet at an edge (corners repeated per face count as one), and a convex piece inside each
// part of it that is a closed, convex, outward-facing solid, spanned by the part's corners.
TEST(SolidPiecesTest, MeshesKnowTheirBoundsTheirNeighboursAndPiecesInsideWhereTheyAreSolid) {
    // The unit cube with every face's corners written anew, as modelling tools often write.
    std::string separateFaces;
    const int faces[6][4] = {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5},
                             {3, 4, 8, 7}, {2, 3, 7, 6}, {4, 1, 5, 8}};
    const char* const corners[8] = {"0 0 0", "1 0 0", "1 1 0", "0 1 0",
                                    "0 0 1", "1 0 1", "1 1 1", "0 1 1"};
    int next = 1;
    for (const auto& face : faces) {
        std::string line = "f";
        for (int corner : face) {
            separateFaces.append("v ").append(corners[corner - 1]).append("\n");
            line.append(" ").append(std::to_string(next++));
        }
        separateFaces.append(line).append("\n");
    }
    // A second unit cube beside the first, two units along x, in the same mesh.
    const std::string twoCubes = std::string(unitCube) +
                                 "v 2 0 0\nv 3 0 0\nv 3 1 0\nv 2 1 0\n"
                                 "v 2 0 1\nv 3 0 1\nv 3 1 1\nv 2 1 1\n"
                                 "f 9 12 11 10\nf 13 14 15 16\nf 9 10 14 13\n"
                                 "f 11 12 16 15\nf 10 11 15 14\nf 12 9 13 16\n";
    // A cube with a corner pushed in: closed but not convex.
    const char* const dented =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv .6 .6 .6\nv 0 1 1\n"
        "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 3 4 8 7\nf 2 3 7 6\nf 4 1 5 8\n";
    // The cube with every face turned inwards.
    const char* const inward =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
        "f 2 3 4 1\nf 8 7 6 5\nf 5 6 2 1\nf 7 8 4 3\nf 6 7 3 2\nf 8 5 1 4\n";
    const char* const octahedron =
        "v 1 0 0\nv -1 0 0\nv 0 1 0\nv 0 -1 0\nv 0 0 1\nv 0 0 -1\n"
        "f 1 3 5\nf 3 2 5\nf 2 4 5\nf 4 1 5\nf 3 1 6\nf 2 3 6\nf 4 2 6\nf 1 4 6\n";
    constexpr int full = Model::SolidPiece::maxCorners;
    const struct {
        const char* name;
        std::string text;
        bool closed;
        std::vector<int> pieceCorners;
    } cases[] = {
        {"a cube of shared corners", unitCube, true, {8}},
        {"two separate cubes", twoCubes, true, {8, 8}},
        {"a cube of separate faces", separateFaces, true, {8}},
        {"an open box",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
         "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 3 4 8 7\nf 2 3 7 6\n",
         false,
         {}},
        {"a dented cube", dented, true, {}},
        {"a cube facing inwards", inward, true, {}},
        {"an octahedron", octahedron, true, {6}},
        {"a sphere of more corners than a piece holds", SphereObj(7, 12), true, {full}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const Model model = BuildFirstObject(ReadObj(test.text));
        const Model::Mesh& mesh = model.Meshes().at(0);
        ASSERT_TRUE(mesh.HasBounds());
        ASSERT_EQ(mesh.neighbours.size(), mesh.triangles.size());
        bool closed = true;
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
            for (int e = 0; e < 3; ++e) {
                const std::int32_t other = mesh.neighbours[t][e];
                closed = closed && other != Model::Mesh::noNeighbour;
                if (other != Model::Mesh::noNeighbour) {
                    const auto& back = mesh.neighbours[static_cast<std::size_t>(other)];
                    EXPECT_NE(std::find(back.begin(), back.end(), static_cast<std::int32_t>(t)),
                              back.end());
                }
            }
        }
        EXPECT_EQ(closed, test.closed);
        std::vector<int> pieceCorners;
        for (const Model::SolidPiece& piece : mesh.pieces) {
            pieceCorners.push_back(piece.cornerCount);
            const auto first = piece.corners.begin();
            const auto end = first + piece.cornerCount;
            for (auto corner = first; corner != end; ++corner) {
                EXPECT_NE(std::find(mesh.vertices.begin(), mesh.vertices.end(), *corner),
                          mesh.vertices.end())
                    << "a piece's corners are the mesh's";
                EXPECT_EQ(std::find(first, corner, *corner), corner) << "each once";
            }
        }
        EXPECT_EQ(pieceCorners, test.pieceCorners);
    }
    EXPECT_EQ(BuildFirstObject(ReadObj(unitCube)).Meshes()[0].high,
              (Model::Position{1.0f, 1.0f, 1.0f}));
}

// The corners chosen for a piece are spread over the solid, so that its outline covers most
// of the mesh's from any side: they reach nearly as far as the mesh in every direction.
TEST(SolidPiecesTest, APieceOfAFineSphereReachesNearlyAsFarAsTheSphere) {
    const Model model = BuildFirstObject(ReadObj(SphereObj(15, 24)));
    const Model::Mesh& mesh = model.Meshes().at(0);
    ASSERT_EQ(mesh.pieces.size(), 1u);
    const Model::SolidPiece& piece = mesh.pieces[0];
    ASSERT_EQ(piece.cornerCount, Model::SolidPiece::maxCorners);
    for (int axis = 0; axis < 3; ++axis) {
        float low = 0.0f, high = 0.0f;
        for (int corner = 0; corner < piece.cornerCount; ++corner) {
            low = std::min(low, piece.corners[static_cast<std::size_t>(corner)][axis]);
            high = std::max(high, piece.corners[static_cast<std::size_t>(corner)][axis]);
        }
        EXPECT_LT(low, -0.9f) << "axis " << axis;
        EXPECT_GT(high, 0.9f) << "axis " << axis;
    }
}

}  // namespace
