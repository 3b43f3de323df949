#include "occlusion/OcclusionBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int width = 200;
constexpr int height = 120;
// Pixel centres this close to an edge may count either way.
constexpr double undecided = 1.0 / 64.0;

// A convex polygon, counter-clockwise.
struct Polygon {
    std::vector<OcclusionBuffer::Corner> corners;

    // The least distance of a point inside from the edges; negative outside.
    double Inside(double x, double y) const {
        double least = 1e300;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const auto& p = corners[i];
            const auto& q = corners[(i + 1) % corners.size()];
            const double along = std::hypot(q.x - p.x, q.y - p.y);
            least = std::min(least, ((q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x)) / along);
        }
        return least;
    }
};

// Whether every pixel centre of the cell is inside (1), some is outside (0), or it is too
// close to tell (-1).
int CellInside(const Polygon& polygon, int cellX, int cellY) {
    bool allIn = true;
    for (int y = 0; y < OcclusionBuffer::cellSize; ++y) {
        for (int x = 0; x < OcclusionBuffer::cellSize; ++x) {
            const double px = cellX * OcclusionBuffer::cellSize + x + 0.5;
            const double py = cellY * OcclusionBuffer::cellSize + y + 0.5;
            if (px >= width || py >= height) {
                continue;
            }
            const double inside = polygon.Inside(px, py);
            if (inside < -undecided) {
                return 0;
            }
            allIn = allIn && inside > undecided;
        }
    }
    return allIn ? 1 : -1;
}

// A random triangle, or a random polygon of up to the most corners an outline may have, with
// its corners on an ellipse; at depth 0.5 and counter-clockwise, some reaching past the
// picture.
Polygon RandomPolygon(std::mt19937& random, bool triangle) {
    std::uniform_real_distribution<double> x(-60.0, width + 60.0), y(-60.0, height + 60.0);
    Polygon polygon;
    if (triangle) {
        polygon.corners = {{x(random), y(random), 0.5f},
                           {x(random), y(random), 0.5f},
                           {x(random), y(random), 0.5f}};
        const OcclusionBuffer::Corner& a = polygon.corners[0];
        const OcclusionBuffer::Corner& b = polygon.corners[1];
        const OcclusionBuffer::Corner& c = polygon.corners[2];
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0) {
            std::swap(polygon.corners[1], polygon.corners[2]);
        }
        return polygon;
    }
    std::uniform_int_distribution<int> cornerCount(3, OcclusionBuffer::maxCorners);
    std::uniform_real_distribution<double> radius(2.0, 150.0), turn(0.0, 2.0 * std::numbers::pi);
    const double centreX = x(random), centreY = y(random), radiusX = radius(random),
                 radiusY = radius(random);
    std::vector<double> angles(static_cast<std::size_t>(cornerCount(random)));
    for (double& angle : angles) {
        angle = turn(random);
    }
    std::sort(angles.begin(), angles.end());
    for (const double angle : angles) {
        polygon.corners.push_back(
            {centreX + radiusX * std::cos(angle), centreY + radiusY * std::sin(angle), 0.5f});
    }
    return polygon;
}

// Flat triangles and outlines: a cell is covered exactly when all its pixel centres are
// inside, whatever the edges' slopes.
OcclusionBuffer::Pixels PixelsOfCell(int cellX, int cellY) {
    constexpr int size = OcclusionBuffer::cellSize;
    return {static_cast<std::uint16_t>(cellX * size), static_cast<std::uint16_t>(cellY * size),
            static_cast<std::uint16_t>(cellX * size + size - 1),
            static_cast<std::uint16_t>(cellY * size + size - 1)};
}

TEST(OcclusionBufferTest, ACellIsCoveredExactlyWhenEveryPixelCentreIsInside) {
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        const bool triangle = round % 2 == 0;
        const Polygon polygon = RandomPolygon(random, triangle);
        OcclusionBuffer buffer;
        buffer.Reset(width, height);
        if (triangle) {
            buffer.AddTriangle(polygon.corners[0], polygon.corners[1], polygon.corners[2],
                               {false, false, false});
        } else {
            buffer.AddSilhouette(polygon.corners.data(), static_cast<int>(polygon.corners.size()));
        }
        for (int cellY = 0; cellY * OcclusionBuffer::cellSize < height; ++cellY) {
            for (int cellX = 0; cellX * OcclusionBuffer::cellSize < width; ++cellX) {
                const int expected = CellInside(polygon, cellX, cellY);
                if (expected < 0) {
                    continue;
                }
                EXPECT_EQ(buffer.Hides(PixelsOfCell(cellX, cellY), 0.6f), expected == 1)
                    << "round " << round << " cell " << cellX << "," << cellY;
            }
        }
    }
}

TEST(OcclusionBufferTest, TwoTrianglesSharingAnEdgeCoverTheCellsAlongIt) {
    OcclusionBuffer buffer;
    buffer.Reset(width, height);
    // A square split along a diagonal that passes through pixel centres.
    const OcclusionBuffer::Corner a{0.5, 0.5, 0.5f}, b{100.5, 0.5, 0.5f}, c{100.5, 100.5, 0.5f},
        d{0.5, 100.5, 0.5f};
    buffer.AddTriangle(a, b, c, {false, false, true});
    buffer.AddTriangle(a, c, d, {true, false, false});
    const OcclusionBuffer::Pixels inside{8, 8, 95, 95};
    EXPECT_TRUE(buffer.Hides(inside, 0.6f));
    EXPECT_FALSE(buffer.Hides(inside, 0.5f)) << "only what is farther is hidden";

    OcclusionBuffer unshared;
    unshared.Reset(width, height);
    unshared.AddTriangle(a, b, c, {false, false, false});
    unshared.AddTriangle(a, c, d, {false, false, false});
    EXPECT_FALSE(unshared.Hides(inside, 0.6f));
}

// A picture of the tests' size holding one solid's outline.
OcclusionBuffer WithOutline(const std::vector<OcclusionBuffer::Corner>& corners) {
    OcclusionBuffer buffer;
    buffer.Reset(width, height);
    buffer.AddSilhouette(corners.data(), static_cast<int>(corners.size()));
    return buffer;
}

TEST(OcclusionBufferTest, WhatALowerLevelCoversHidesAFartherLevelAtAnyDepth) {
    OcclusionBuffer buffer =
        WithOutline({{0.0, 0.0, 0.9f}, {64.0, 0.0, 0.9f}, {64.0, 64.0, 0.9f}, {0.0, 64.0, 0.9f}});
    const OcclusionBuffer::Pixels covered{0, 0, 63, 63};
    EXPECT_FALSE(buffer.Hides(covered, 0.1f));
    buffer.CoverFartherLevels();
    EXPECT_TRUE(buffer.Hides(covered, 0.1f));
    EXPECT_FALSE(buffer.Hides(OcclusionBuffer::Pixels{0, 0, 64, 63}, 0.1f));
}

// Where a cell is covered in part, an area touching only covered pixels of it is hidden.
TEST(OcclusionBufferTest, AnAreaIsHiddenWhereThePixelsItTouchesAreCovered) {
    // Pixel centres from 0.5 to 11.5 across: the first cell whole, half of the second.
    const OcclusionBuffer buffer =
        WithOutline({{0.0, 0.0, 0.5f}, {12.0, 0.0, 0.5f}, {12.0, 16.0, 0.5f}, {0.0, 16.0, 0.5f}});
    EXPECT_TRUE(buffer.Hides(OcclusionBuffer::Pixels{2, 3, 11, 15}, 0.6f));
    EXPECT_FALSE(buffer.Hides(OcclusionBuffer::Pixels{2, 3, 11, 15}, 0.4f));
    EXPECT_FALSE(buffer.Hides(OcclusionBuffer::Pixels{2, 3, 12, 15}, 0.6f));
    EXPECT_FALSE(buffer.Hides(OcclusionBuffer::Pixels{9, 15, 10, 16}, 0.6f));
}

// A solid's outline is as deep as a plane that lies over the depths of its corners: nearer
// where its nearer corners are, and never nearer than any corner.
TEST(OcclusionBufferTest, AnOutlineIsAsDeepAsAPlaneOverItsCorners) {
    const OcclusionBuffer::Pixels nearLeft{8, 8, 15, 15};
    const OcclusionBuffer::Pixels farRight{144, 8, 151, 15};
    const OcclusionBuffer sloped =
        WithOutline({{0.0, 0.0, 0.2f}, {160.0, 0.0, 0.8f}, {160.0, 64.0, 0.8f}, {0.0, 64.0, 0.2f}});
    EXPECT_TRUE(sloped.Hides(nearLeft, 0.3f));
    EXPECT_FALSE(sloped.Hides(farRight, 0.7f));

    // Corner depths no plane passes through: the plane rises over the deepest.
    const OcclusionBuffer twisted =
        WithOutline({{0.0, 0.0, 0.2f}, {160.0, 0.0, 0.8f}, {160.0, 64.0, 0.2f}, {0.0, 64.0, 0.8f}});
    EXPECT_FALSE(twisted.Hides(nearLeft, 0.75f));
    EXPECT_TRUE(twisted.Hides(nearLeft, 0.81f));
}

}  // namespace
