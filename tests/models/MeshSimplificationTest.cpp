/*
 * Checks the simplified versions that a mesh carries: how many triangles each one keeps, how far
 * it strays from the whole surface, and which vertices it may not move. A version is only a list
 * of indices, so the helpers first rebuild the corner list it draws from and turn it into plain
 * triangles of doubles. Distances are then measured by brute force, sample points of one surface
 * against the triangles of the other, with no help from the simplifier itself. The tests run on
 * generated balls, on a soup of separate triangles and, where it is present, on a shared scanned
 * model.
 */
#include "models/MeshSimplification.h"

#include "models/IndexedMesh.h"
#include "tests/support/HeavyModels.h"
#include "tests/support/SourceFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

using Vec = std::array<double, 3>;

Vec Of(const Model::Position& p) {
    return {p[0], p[1], p[2]};
}
Vec Sub(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double Dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec Along(const Vec& a, const Vec& d, double t) {
    return {a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]};
}

// The distance from p to the triangle abc.
double DistanceToTriangle(const Vec& p, const Vec& a, const Vec& b, const Vec& c) {
    // With a = (0,0,0), b = (1,0,0), c = (0,1,0) and p = (0.25,0.25,2), n is (0,0,1), q is
    // (0.25,0.25,0), v and w are both 0.25, and the result is 2. For p = (2,0,0) v is 2, so the
    // edges decide and the result is 1.
    const Vec ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
    const Vec n{ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                ab[0] * ac[1] - ab[1] * ac[0]};
    const double nn = Dot(n, n);
    // A triangle without area has no plane to project on, and dividing by nn would give NaN; it is
    // measured by its edges alone.
    if (nn > 0.0) {
        // Inside the prism over the triangle the plane is nearest.
        const Vec q = Along(p, n, -Dot(ap, n) / nn);
        const Vec aq = Sub(q, a);
        const double d00 = Dot(ab, ab), d01 = Dot(ab, ac), d11 = Dot(ac, ac);
        const double d20 = Dot(aq, ab), d21 = Dot(aq, ac);
        // In exact arithmetic this equals nn, so the check above also guards the two divisions
        // below.
        const double denominator = d00 * d11 - d01 * d01;
        const double v = (d11 * d20 - d01 * d21) / denominator;
        const double w = (d00 * d21 - d01 * d20) / denominator;
        // v and w are the weights of b and c at q, and a has the rest. q lies in the triangle when
        // none of the three is negative.
        if (v >= 0.0 && w >= 0.0 && v + w <= 1.0) {
            return std::abs(Dot(ap, n)) / std::sqrt(nn);
        }
    }
    double best = INFINITY;
    for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
        const Vec d = Sub(to, from);
        const double dd = Dot(d, d);
        // Clamping keeps the nearest point between the ends of the edge. An edge of no length
        // takes t = 0, its start, instead of dividing zero by zero.
        const double t = dd > 0.0 ? std::clamp(Dot(Sub(p, from), d) / dd, 0.0, 1.0) : 0.0;
        const Vec e = Sub(p, Along(from, d, t));
        best = std::min(best, std::sqrt(Dot(e, e)));
    }
    return best;
}

// Triangles as three positions each.
using Surface = std::vector<std::array<Vec, 3>>;

// The triangles index the mesh's vertices directly, unlike the versions, which index corners.
Surface WholeSurface(const Model::Mesh& mesh) {
    Surface surface;
    for (const Model::Triangle& t : mesh.triangles) {
        surface.push_back({Of(mesh.vertices[t.indices[0]]), Of(mesh.vertices[t.indices[1]]),
                           Of(mesh.vertices[t.indices[2]])});
    }
    return surface;
}

// The corners versions draw from: the mesh's own, then each version's added ones in turn.
std::vector<Model::Corner> CornersUpTo(const Model::Mesh& mesh, std::size_t version) {
    // An index may point at corners added by an earlier version, so these are appended in order
    // and none may be left out. With 10 corners of the mesh, 4 added by version 0 and 3 by version
    // 1, the list for version 1 has 17, and index 14 is the first that version 1 added.
    std::vector<Model::Corner> corners = IndexCorners(mesh).vertices;
    for (std::size_t v = 0; v <= version; ++v) {
        const auto& added = mesh.versions[v].addedCorners;
        corners.insert(corners.end(), added.begin(), added.end());
    }
    return corners;
}

// Takes three indices per triangle and looks them up in the list from CornersUpTo for the same
// version; a list for an earlier version could be too short.
Surface VersionSurface(const Model::Mesh& mesh, std::size_t version) {
    const std::vector<Model::Corner> corners = CornersUpTo(mesh, version);
    const std::vector<std::uint32_t>& indices = mesh.versions[version].indices;
    Surface surface;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        surface.push_back({Of(corners[indices[i]].position), Of(corners[indices[i + 1]].position),
                           Of(corners[indices[i + 2]].position)});
    }
    return surface;
}

// Gives infinity for a surface without triangles, so a version that lost everything fails a bound
// instead of passing it.
double DistanceToSurface(const Vec& p, const Surface& surface) {
    double best = INFINITY;
    for (const auto& t : surface) {
        best = std::min(best, DistanceToTriangle(p, t[0], t[1], t[2]));
    }
    return best;
}

// The farthest that points spread over the triangles of `from` lie from `to`.
double FarthestSample(const Surface& from, const Surface& to) {
    // Weights of the triangle's three corners, each row adding up to 1: the first corner, the
    // centre, the middle of the first edge and a point nearer the third corner. The result is thus
    // a lower bound of the true farthest distance: a sample beyond the error proves a fault, while
    // passing proves it only at the samples.
    constexpr std::array<std::array<double, 3>, 4> weights{
        {{1.0, 0.0, 0.0}, {1.0 / 3, 1.0 / 3, 1.0 / 3}, {0.5, 0.5, 0.0}, {0.2, 0.2, 0.6}}};
    double farthest = 0.0;
    for (const auto& t : from) {
        for (const auto& w : weights) {
            Vec p{};
            for (int axis = 0; axis < 3; ++axis) {
                p[axis] = w[0] * t[0][axis] + w[1] * t[1][axis] + w[2] * t[2][axis];
            }
            farthest = std::max(farthest, DistanceToSurface(p, to));
        }
    }
    return farthest;
}

// The longest side of the mesh's bounding box, which turns the simplifier's relative error limit
// into a length.
double Extent(const Model::Mesh& mesh) {
    double extent = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        extent = std::max(extent, static_cast<double>(mesh.high[axis] - mesh.low[axis]));
    }
    return extent;
}

struct Case {
    std::string name;
    BumpyBall shape;
};
// The last two values are smooth and twoMaterials, which the tests read back to choose what they
// expect.
const std::vector<Case> balls = {
    {"smooth", {100, 100, true, false}},
    {"faceted", {100, 100, false, false}},
    {"two materials", {100, 100, true, true}},
};

}  // namespace

TEST(MeshSimplificationTest, VersionsFallByTheStepsAndAreValidMeshesOfTheSameMaterial) {
    for (const Case& c : balls) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Model> model = MakeBumpyBall(c.shape);
        ASSERT_EQ(model->Meshes().size(), c.shape.twoMaterials ? 2u : 1u);
        for (const Model::Mesh& mesh : model->Meshes()) {
            const std::size_t whole = mesh.triangles.size();
            // Must stop the test on failure, as steps[v] is read below for each version.
            ASSERT_EQ(mesh.versions.size(), MeshSimplification::steps.size());
            // Starting from the whole mesh makes the first version prove that it is smaller too.
            std::size_t previous = whole;
            float previousError = 0.0f;
            for (std::size_t v = 0; v < mesh.versions.size(); ++v) {
                const Model::Version& version = mesh.versions[v];
                SCOPED_TRACE("version " + std::to_string(v));
                // A step is a share of the whole count. A step of 0.5 on 1000 triangles aims at
                // 500: 250 to 600 pass for one material, and with two the upper limit is 1000,
                // though the count must still be below the previous one.
                const double aim = MeshSimplification::steps[v] * static_cast<double>(whole);
                // Borders kept between materials keep more of the coarsest.
                EXPECT_LE(static_cast<double>(version.TriangleCount()),
                          (c.shape.twoMaterials ? 2.0 : 1.2) * aim);
                EXPECT_GE(static_cast<double>(version.TriangleCount()), 0.5 * aim);
                EXPECT_LT(version.TriangleCount(), previous);
                ASSERT_EQ(version.indices.size() % 3, 0u);
                const std::size_t corners = CornersUpTo(mesh, v).size();
                EXPECT_LT(*std::max_element(version.indices.begin(), version.indices.end()),
                          corners);
                // Faceted versions draw corners of their own; the others the mesh's.
                EXPECT_EQ(version.addedCorners.empty(), c.shape.smooth);
                // Errors may repeat but not shrink from one version to the next, coarser one.
                EXPECT_GE(version.error, previousError);
                // The limit grows with the size of the mesh; the last factor leaves one percent of
                // slack.
                EXPECT_LE(version.error, MeshSimplification::errorMargin *
                                             MeshSimplification::largestError * Extent(mesh) *
                                             1.01);
                previous = version.TriangleCount();
                previousError = version.error;
            }
        }
        // The materials stay the model's, one mesh each, as without versions.
        for (std::size_t m = 0; m < model->Materials().size(); ++m) {
            // Also fixes the order: mesh m uses material m.
            EXPECT_EQ(model->Meshes()[m].material, model->Materials()[m].get());
        }
    }
}

TEST(MeshSimplificationTest, VersionsStayWithinTheirErrorOfTheWholeSurface) {
    // Few enough triangles for every distance to be measured against every triangle.
    for (const bool smooth : {true, false}) {
        SCOPED_TRACE(smooth ? "smooth" : "faceted");
        const std::unique_ptr<Model> model = MakeBumpyBall({40, 40, smooth, false});
        const Model::Mesh& mesh = model->Meshes().front();
        ASSERT_FALSE(mesh.versions.empty());
        const Surface whole = WholeSurface(mesh);
        for (std::size_t v = 0; v < mesh.versions.size(); ++v) {
            SCOPED_TRACE("version " + std::to_string(v));
            const Surface simplified = VersionSurface(mesh, v);
            const double bound = mesh.versions[v].error;
            // Both directions are needed. This one finds parts of the version that stand off the
            // original; the next finds parts of the original that the version no longer covers.
            EXPECT_LE(FarthestSample(simplified, whole), bound);
            EXPECT_LE(FarthestSample(whole, simplified), bound);
            EXPECT_GT(mesh.versions[v].error, 0.0f);
        }
    }
}

TEST(MeshSimplificationTest, BordersBetweenMaterialsStayWhereTheyAre) {
    const std::unique_ptr<Model> model = MakeBumpyBall({100, 100, true, true});
    // The positions on the equator, where the two meshes meet.
    std::set<std::array<float, 3>> border;
    // Positions are compared exactly, and the set drops repeats, so a position that several
    // vertices share counts once.
    for (const Model::Position& p : model->Meshes()[0].vertices) {
        for (const Model::Position& q : model->Meshes()[1].vertices) {
            if (p == q) {
                border.insert(p);
            }
        }
    }
    // An empty border would let the loops below pass without checking anything.
    ASSERT_EQ(border.size(), 100u);
    for (const Model::Mesh& mesh : model->Meshes()) {
        for (std::size_t v = 0; v < mesh.versions.size(); ++v) {
            const std::vector<Model::Corner> corners = CornersUpTo(mesh, v);
            std::set<std::array<float, 3>> used;
            // Only corners that triangles refer to count. The corner list begins with the mesh's
            // own corners whether used or not, so searching it directly would find the border even
            // after it had moved.
            for (const std::uint32_t i : mesh.versions[v].indices) {
                used.insert(corners[i].position);
            }
            for (const auto& p : border) {
                EXPECT_TRUE(used.count(p)) << "version " << v << " moved a border vertex";
            }
        }
    }
}

TEST(MeshSimplificationTest, SmallMeshesAndMeshesThatCannotFallKeepOnlyThemselves) {
    // A ball of fewer triangles than the threshold.
    const std::unique_ptr<Model> small = MakeBumpyBall({20, 20, true, false});
    ASSERT_LT(small->Meshes().front().triangles.size(), MeshSimplification::fewestTriangles);
    EXPECT_TRUE(small->Meshes().front().versions.empty());
    // Separate triangles in two materials, whose borders stay: nothing can be taken away.
    std::string soup = "o soup\nmtllib soup.mtl\n";
    // Makes 1200 triangles for each material on a grid of 40 by 30 places. Their legs are 0.5 long
    // and the places 1 apart, so triangles of one material do not touch.
    for (int t = 0; t < 2400; ++t) {
        if (t % 1200 == 0) {
            soup += t == 0 ? "usemtl a\n" : "usemtl b\n";
        }
        // The arithmetic is on integers before the conversion: t = 85 gives x = 5 and y = 2. Row
        // 30 wraps to 0, so the second material repeats the places of the first.
        const double x = t % 40, y = t / 40 % 30;
        soup += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
        soup += "v " + std::to_string(x + 0.5) + " " + std::to_string(y) + " 0\n";
        soup += "v " + std::to_string(x) + " " + std::to_string(y + 0.5) + " 0\n";
        // OBJ indices start at 1 and no vertex is reused: t = 2 writes the face 7 8 9.
        soup += "f " + std::to_string(3 * t + 1) + " " + std::to_string(3 * t + 2) + " " +
                std::to_string(3 * t + 3) + "\n";
    }
    const std::unique_ptr<Model> scattered = ModelFromText(soup, "newmtl a\nnewmtl b\n");
    ASSERT_EQ(scattered->Meshes().size(), 2u);
    for (const Model::Mesh& mesh : scattered->Meshes()) {
        // Shows that the meshes are large enough to be simplified, so the missing versions are not
        // due to the threshold.
        EXPECT_GE(mesh.triangles.size(), MeshSimplification::fewestTriangles);
        EXPECT_TRUE(mesh.versions.empty());
    }
}

TEST(MeshSimplificationTest, SharedScannedModelGetsItsChain) {
    const std::unique_ptr<Model> bunny =
        SharedModel("common-3d-test-models/data/stanford-bunny.obj");
    if (!bunny) {
        GTEST_SKIP() << "no shared models at " << SharedModelsFolder();
    }
    const Model::Mesh& mesh = bunny->Meshes().front();
    ASSERT_EQ(mesh.versions.size(), MeshSimplification::steps.size());
    // The coarsest version keeps less than a fiftieth of the triangles.
    EXPECT_LT(mesh.versions.back().TriangleCount() * 50, mesh.triangles.size());
    // Memory is charged for them: a share of what the model holds.
    EXPECT_GT(bunny->MemoryUsed(), VersionsMemoryUsed(mesh.versions));
}
