#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// A conservative, coarse depth picture of the opaque geometry of a frame, in which the frame
// thread asks whether an item is certainly hidden. The picture is split into cells of
// cellSize x cellSize pixels. A cell keeps the farthest depth at which all of its pixels are
// known to be covered, plus a partial layer: which pixel centres later triangles have covered
// so far and their farthest depth, so that triangles that share an edge cover a cell together.
//
// Depths are normalized device z (smaller is nearer), in which depth is linear across the
// picture. Everything errs on the side of showing: a pixel counts as covered only when its
// centre is inside a triangle by a margin, a triangle's depth over a cell is the farthest its
// plane reaches over the cell widened by a margin, and an item is hidden only behind cells, or
// the covered pixels of a cell, nearer than it by a margin.
class OcclusionBuffer {
public:
    static constexpr int cellSize = 8;

    // A triangle corner in window coordinates: x and y in pixels with y up, z in normalized
    // device coordinates.
    struct Corner {
        double x;
        double y;
        float z;
    };

    // A rectangle of the picture in pixels, with x1 and y1 beyond it.
    struct Rectangle {
        float x0;
        float y0;
        float x1;
        float y1;
    };

    // The pixels a rectangle touches, first to last in each direction.
    struct Pixels {
        std::uint16_t x0;
        std::uint16_t y0;
        std::uint16_t x1;
        std::uint16_t y1;
    };

    // Empties the picture for a frame of width x height pixels.
    void Reset(int width, int height);

    // Adds a triangle whose corners run counter-clockwise in window coordinates (a front face)
    // and lie between the near and far planes. `shared` tells, for the edges a-b, b-c and c-a,
    // whether another triangle added for the same item lies on its other side: the renderer
    // leaves no gap between such triangles, so pixel centres on a shared edge count as covered,
    // where on an outer edge they must be inside by a margin.
    void AddTriangle(const Corner& a, const Corner& b, const Corner& c,
                     const std::array<bool, 3>& shared);

    // Adds the outline on screen of a convex solid: a convex polygon of up to maxCorners
    // corners, counter-clockwise in window coordinates, each at the depth of the solid's corner
    // there. The solid covers all of it, no farther than a plane over those depths.
    static constexpr int maxCorners = 24;
    void AddSilhouette(const Corner* corners, int count);

    // Everything covered so far covers whatever is added later at any depth: the scale level
    // about to be added is drawn first, under the levels already added.
    void CoverFartherLevels();

    // The pixels of a rectangle that lies at least partly in the picture (finite, x0 < x1,
    // y0 < y1, x1 and y1 above 0, x0 and y0 below the picture's size).
    Pixels PixelsOf(const Rectangle& area) const {
        const auto pixelOf = [](float at, int size) {
            return static_cast<std::uint16_t>(std::min(
                static_cast<int>(std::clamp(at, 0.0f, static_cast<float>(size))), size - 1));
        };
        return Pixels{pixelOf(area.x0, width), pixelOf(area.y0, height), pixelOf(area.x1, width),
                      pixelOf(area.y1, height)};
    }

    // Whether every pixel of `pixels` is covered nearer than `depth`.
    bool Hides(const Pixels& pixels, float depth) const;

private:
    // One bit per pixel of a cell, row by row.
    using Mask = std::uint64_t;
    static constexpr int cellPixels = cellSize * cellSize;
    static_assert(cellPixels == 64, "a cell's pixels fill its mask");

    // A convex polygon as where each row of pixel centres enters and leaves it: a centre
    // (x, y) is inside by the margins when after(y) < x < before(y) and bottom < y < top.
    struct Outline {
        // An edge whose inside is to one side: x = step y + at on its line, less its margin.
        struct Side {
            double step;
            double at;
        };
        Side after[maxCorners];
        Side before[maxCorners];
        int afters = 0;
        int befores = 0;
        // The bounds that the edges running along rows set to y.
        double bottom;
        double top;
    };
    // False for a polygon with an edge of no length.
    static bool OutlineOf(const Corner* corners, const bool* shared, int count, Outline& outline);

    // The pixels of each pixel row of a row of cells whose centres are inside a polygon,
    // from first[row] to before end[row] (none where end is not above first), and the
    // extremes of those over the rows.
    struct RowSpans {
        int first[cellSize];
        int end[cellSize];
        int earliestFirst;
        int latestFirst;
        int earliestEnd;
        int latestEnd;
    };
    // The spans of row cellY of cells, within the picture's columns.
    void SpansOfRow(const Outline& outline, int cellY, RowSpans& spans) const;
    // The pixels of cell column cellX in the spans.
    static Mask MaskOf(const RowSpans& spans, int cellX);

    // Depth across a polygon: atOrigin + slopeX x + slopeY y, and never beyond `farthest`.
    struct Plane {
        double atOrigin = 0.0;
        double slopeX = 0.0;
        double slopeY = 0.0;
        float farthest = 0.0f;
    };

    // Tilts `plane` to lie as near as it can over the corners' depths.
    static void FitOver(const Corner* corners, int count, Plane& plane);
    void AddConvex(const Corner* corners, const bool* shared, int count, const Plane& plane);
    void AddToCell(int cellX, int cellY, Mask covered, float depth);
    // Whether the cells of row y from firstColumn to lastColumn are all covered wholly nearer
    // than `depth`.
    bool FullyCoveredNearer(int y, int firstColumn, int lastColumn, float depth) const;
    // The pixels of cell (cellX, cellY) among `pixels`, which touch it.
    static Mask PixelsInCell(const Pixels& pixels, int cellX, int cellY);
    Mask OutsideMask(int cellX, int cellY) const;

    int width = 0;
    int height = 0;
    int columns = 0;
    int rows = 0;
    // The pixels of the last column's and the last row's cells that lie outside the picture.
    Mask lastColumnOutside = 0;
    Mask lastRowOutside = 0;
    // Per cell: the farthest depth of full coverage (infinity: none); the partial layer's
    // covered pixels (those outside the picture count as covered) and its farthest depth.
    std::vector<float> fullDepth;
    std::vector<Mask> partialMask;
    std::vector<float> partialDepth;
};
