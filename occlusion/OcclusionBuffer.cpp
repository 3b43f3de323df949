#include "occlusion/OcclusionBuffer.h"

#include "math/Float4.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr std::uint64_t allPixels = ~std::uint64_t{0};
// How far inside an outer edge of a triangle a pixel centre must be to count as covered. The
// renderer snaps corners to a 1/256 pixel grid and rounds differently at edges; this is a few
// times both. Centres this close to a shared edge count on both sides of it.
constexpr double insideMargin = 1.0 / 128.0;
// A triangle's depth over a cell is taken over the cell widened by this many pixels on each
// side, for the same snapping.
constexpr double depthWidening = 1.0;

constexpr double firstCentre = 0.5;
constexpr double lastCentre = OcclusionBuffer::cellSize - 0.5;

}  // namespace

void OcclusionBuffer::Reset(int pictureWidth, int pictureHeight) {
    width = std::max(pictureWidth, 0);
    height = std::max(pictureHeight, 0);
    columns = (width + cellSize - 1) / cellSize;
    rows = (height + cellSize - 1) / cellSize;
    lastColumnOutside = 0;
    lastRowOutside = 0;
    for (int i = 0; i < cellPixels; ++i) {
        const Mask bit = Mask{1} << i;
        lastColumnOutside |= (columns - 1) * cellSize + i % cellSize >= width ? bit : 0;
        lastRowOutside |= (rows - 1) * cellSize + i / cellSize >= height ? bit : 0;
    }
    const auto cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    fullDepth.assign(cells, infinity);
    partialDepth.assign(cells, -infinity);
    partialMask.assign(cells, 0);
    for (int y = 0; y < rows; ++y) {
        partialMask[static_cast<std::size_t>(y * columns + columns - 1)] |= lastColumnOutside;
    }
    for (int x = 0; x < columns; ++x) {
        partialMask[static_cast<std::size_t>((rows - 1) * columns + x)] |= lastRowOutside;
    }
}

OcclusionBuffer::Mask OcclusionBuffer::OutsideMask(int cellX, int cellY) const {
    return (cellX == columns - 1 ? lastColumnOutside : 0) |
           (cellY == rows - 1 ? lastRowOutside : 0);
}

void OcclusionBuffer::AddTriangle(const Corner& a, const Corner& b, const Corner& c,
                                  const std::array<bool, 3>& shared) {
    const double area2 = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(area2 > 0.0)) {
        return;
    }
    // Depth is linear across the picture: its plane through the corners.
    const double rise1 = b.z - a.z;
    const double rise2 = c.z - a.z;
    Plane plane;
    plane.slopeX = (rise1 * (c.y - a.y) - rise2 * (b.y - a.y)) / area2;
    plane.slopeY = (rise2 * (b.x - a.x) - rise1 * (c.x - a.x)) / area2;
    plane.atOrigin = a.z - plane.slopeX * a.x - plane.slopeY * a.y;
    plane.farthest = std::max({a.z, b.z, c.z});
    const Corner corners[3] = {a, b, c};
    AddConvex(corners, shared.data(), 3, plane);
}

void OcclusionBuffer::AddSilhouette(const Corner* corners, int count, float depth) {
    constexpr bool outer[maxCorners] = {};
    Plane plane;
    plane.atOrigin = depth;
    plane.farthest = depth;
    AddConvex(corners, outer, count, plane);
}

void OcclusionBuffer::AddConvex(const Corner* corners, const bool* shared, int count,
                                const Plane& plane) {
    double left = corners[0].x, right = corners[0].x;
    double bottom = corners[0].y, top = corners[0].y;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, corners[i].x);
        right = std::max(right, corners[i].x);
        bottom = std::min(bottom, corners[i].y);
        top = std::max(top, corners[i].y);
    }
    left = std::max(left, 0.0);
    right = std::min(right, static_cast<double>(width));
    bottom = std::max(bottom, 0.0);
    top = std::min(top, static_cast<double>(height));
    if (!(left < right && bottom < top)) {
        return;
    }

    Edge edges[maxCorners];
    for (int i = 0; i < count; ++i) {
        const Corner& p = corners[i];
        const Corner& q = corners[(i + 1) % count];
        const double along = std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y));
        if (!(along > 0.0)) {
            return;
        }
        edges[i].a = -(q.y - p.y) / along;
        edges[i].b = (q.x - p.x) / along;
        edges[i].c = -(edges[i].a * p.x + edges[i].b * p.y);
        edges[i].margin = shared[i] ? -insideMargin : insideMargin;
        edges[i].minusInverseA = edges[i].a != 0.0 ? -1.0 / edges[i].a : 0.0;
        edges[i].toLeast = std::min(edges[i].a * firstCentre, edges[i].a * lastCentre) +
                           std::min(edges[i].b * firstCentre, edges[i].b * lastCentre);
        edges[i].toMost = std::max(edges[i].a * firstCentre, edges[i].a * lastCentre) +
                          std::max(edges[i].b * firstCentre, edges[i].b * lastCentre);
    }

    const double reach =
        (std::abs(plane.slopeX) + std::abs(plane.slopeY)) * (0.5 * cellSize + depthWidening);
    const int firstColumn = static_cast<int>(left) / cellSize;
    const int lastColumn = std::min(static_cast<int>(right) / cellSize, columns - 1);
    const int firstRow = static_cast<int>(bottom) / cellSize;
    const int lastRow = std::min(static_cast<int>(top) / cellSize, rows - 1);
    for (int y = firstRow; y <= lastRow; ++y) {
        // A cell whose four corner pixel centres are inside is inside, the polygon being
        // convex: those of the first and last rows of pixels decide for a whole row of cells.
        const Span first = SpanAt(y * cellSize + firstCentre, edges, count);
        const Span last = SpanAt(y * cellSize + lastCentre, edges, count);
        const Span inside{std::max(first.after, last.after), std::min(first.before, last.before)};
        for (int x = firstColumn; x <= lastColumn; ++x) {
            const double centreX = (x + 0.5) * cellSize;
            const double centreY = (y + 0.5) * cellSize;
            const double atCentre =
                plane.atOrigin + plane.slopeX * centreX + plane.slopeY * centreY;
            const float depth = std::min(static_cast<float>(atCentre + reach), plane.farthest);
            // Most cells of a frame are covered early by the nearest occluders.
            if (!(depth < fullDepth[static_cast<std::size_t>(y * columns + x)])) {
                continue;
            }
            const bool whole = inside.after < x * cellSize + firstCentre &&
                               x * cellSize + lastCentre < inside.before;
            const Mask covered = whole ? allPixels : Coverage(x, y, edges, count);
            if (covered != 0) {
                AddToCell(x, y, covered, depth);
            }
        }
    }
}

OcclusionBuffer::Span OcclusionBuffer::SpanAt(double y, const Edge* edges, int count) {
    Span span{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (int i = 0; i < count; ++i) {
        const Edge& edge = edges[i];
        const double atLeftEnd = edge.b * y + edge.c - edge.margin;
        if (edge.a > 0.0) {
            span.after = std::max(span.after, atLeftEnd * edge.minusInverseA);
        } else if (edge.a < 0.0) {
            span.before = std::min(span.before, atLeftEnd * edge.minusInverseA);
        } else if (!(atLeftEnd > 0.0)) {
            span.before = -std::numeric_limits<double>::infinity();
        }
    }
    return span;
}

OcclusionBuffer::Mask OcclusionBuffer::Coverage(int cellX, int cellY, const Edge* edges,
                                                int count) const {
    const double originX = cellX * cellSize;
    const double originY = cellY * cellSize;
    // Only the edges that pass between the cell's pixel centres decide which are covered: a
    // polygon of many corners crosses a cell with one or two of them.
    const Edge* crossing[maxCorners];
    int crossingCount = 0;
    for (int i = 0; i < count; ++i) {
        const Edge& edge = edges[i];
        const double atOrigin = edge.a * originX + edge.b * originY + edge.c;
        if (!(atOrigin + edge.toMost > edge.margin)) {
            return 0;
        }
        if (!(atOrigin + edge.toLeast > edge.margin)) {
            crossing[crossingCount++] = &edge;
        }
    }
    if (crossingCount == 0) {
        return allPixels;
    }
    // Row by row, the pixel centres inside every edge lie between the crossings of the edges
    // with the row: from the last crossing of an edge whose inside is to the right to the first
    // crossing of one whose inside is to the left, both exclusive. A crossing is measured from
    // the cell's left side and moves by a fixed step from row to row. A horizontal edge keeps
    // or drops whole rows.
    double afterAt[maxCorners], afterStep[maxCorners];
    double beforeAt[maxCorners], beforeStep[maxCorners];
    int afters = 0;
    int befores = 0;
    double firstRow = 0.0;
    double endRow = cellSize;
    for (int i = 0; i < crossingCount; ++i) {
        const Edge& edge = *crossing[i];
        // The edge's distance at the left end of row r is atFirstRow + b r.
        const double atFirstRow =
            edge.a * originX + edge.b * (originY + 0.5) + edge.c - edge.margin;
        if (edge.a > 0.0) {
            afterAt[afters] = atFirstRow * edge.minusInverseA;
            afterStep[afters++] = edge.b * edge.minusInverseA;
        } else if (edge.a < 0.0) {
            beforeAt[befores] = atFirstRow * edge.minusInverseA;
            beforeStep[befores++] = edge.b * edge.minusInverseA;
        } else if (edge.b > 0.0) {
            firstRow = std::max(firstRow, std::floor(-atFirstRow / edge.b) + 1.0);
        } else {
            endRow = std::min(endRow, std::ceil(-atFirstRow / edge.b));
        }
    }
    Mask mask = 0;
    const int rowEnd = static_cast<int>(std::max(std::min(endRow, double{cellSize}), 0.0));
    for (int row = static_cast<int>(std::min(firstRow, double{cellSize})); row < rowEnd; ++row) {
        double after = -1.0;
        double before = cellSize + 1.0;
        for (int i = 0; i < afters; ++i) {
            after = std::max(after, afterAt[i] + afterStep[i] * row);
        }
        for (int i = 0; i < befores; ++i) {
            before = std::min(before, beforeAt[i] + beforeStep[i] * row);
        }
        // Pixel centres at t = k + 0.5 with after < t < before: k from floor(after + 0.5) to
        // ceil(before - 0.5) - 1, within the cell. Clamped to the cell first, the numbers
        // floored are positive, which truncating floors.
        after = std::clamp(after, -0.5, double{cellSize});
        before = std::clamp(before, -1.0, cellSize + 0.5);
        const int first = static_cast<int>(after + 0.5);
        const int last = cellSize - 1 - static_cast<int>(cellSize + 0.5 - before);
        if (first <= last) {
            mask |= ((Mask{2} << last) - (Mask{1} << first)) << (row * cellSize);
        }
    }
    return mask;
}

void OcclusionBuffer::AddToCell(int cellX, int cellY, Mask covered, float depth) {
    const auto cell = static_cast<std::size_t>(cellY * columns + cellX);
    if (!(depth < fullDepth[cell])) {
        return;
    }
    const Mask outside = OutsideMask(cellX, cellY);
    if ((covered | outside) == allPixels) {
        fullDepth[cell] = depth;
        if (partialDepth[cell] >= depth) {
            partialMask[cell] = outside;
            partialDepth[cell] = -infinity;
        }
        return;
    }
    partialMask[cell] |= covered;
    partialDepth[cell] = std::max(partialDepth[cell], depth);
    if (partialMask[cell] == allPixels) {
        fullDepth[cell] = std::min(fullDepth[cell], partialDepth[cell]);
        partialMask[cell] = outside;
        partialDepth[cell] = -infinity;
    }
}

void OcclusionBuffer::CoverFartherLevels() {
    for (float& depth : fullDepth) {
        depth = depth < infinity ? -infinity : depth;
    }
    std::fill(partialDepth.begin(), partialDepth.end(), -infinity);
}

bool OcclusionBuffer::Hides(const Pixels& pixels, float depth) const {
    const int firstColumn = pixels.x0 / cellSize;
    const int lastColumn = pixels.x1 / cellSize;
    const int firstRow = pixels.y0 / cellSize;
    const int lastRow = pixels.y1 / cellSize;
    for (int y = firstRow; y <= lastRow; ++y) {
        if (FullyCoveredNearer(y, firstColumn, lastColumn, depth)) {
            continue;
        }
        // Where a cell is not covered whole, the pixels of it that the area touches may be.
        for (int x = firstColumn; x <= lastColumn; ++x) {
            const auto cell = static_cast<std::size_t>(y * columns + x);
            if (fullDepth[cell] < depth) {
                continue;
            }
            if (!(partialDepth[cell] < depth) ||
                (PixelsInCell(pixels, x, y) & ~partialMask[cell]) != 0) {
                return false;
            }
        }
    }
    return true;
}

bool OcclusionBuffer::FullyCoveredNearer(int y, int firstColumn, int lastColumn,
                                         float depth) const {
    // The farthest full coverage over the row's cells, four at a time where the row is that
    // wide (the last four overlapping those before); most items tested are hidden, and all
    // their cells are read anyway.
    const int count = lastColumn - firstColumn + 1;
    const float* row = fullDepth.data() + static_cast<std::size_t>(y * columns + firstColumn);
    float farthest = -infinity;
    if (count >= 4) {
        Float4 most = LoadFloat4(row + count - 4);
        for (int x = 0; x + 4 < count; x += 4) {
            const Float4 four = LoadFloat4(row + x);
            most = most < four ? four : most;
        }
        farthest = std::max({most[0], most[1], most[2], most[3]});
    } else {
        for (int x = 0; x < count; ++x) {
            farthest = std::max(farthest, row[x]);
        }
    }
    return farthest < depth;
}

OcclusionBuffer::Mask OcclusionBuffer::PixelsInCell(const Pixels& pixels, int cellX, int cellY) {
    constexpr int last = cellSize - 1;
    const int left = std::max(pixels.x0 - cellX * cellSize, 0);
    const int right = std::min(pixels.x1 - cellX * cellSize, last);
    const int bottom = std::max(pixels.y0 - cellY * cellSize, 0);
    const int top = std::min(pixels.y1 - cellY * cellSize, last);
    constexpr Mask everyRow = 0x0101010101010101u;
    const Mask columns = ((Mask{0xFF} << left) & (Mask{0xFF} >> (last - right))) * everyRow;
    const Mask rows = (allPixels << (bottom * cellSize)) & (allPixels >> ((last - top) * cellSize));
    return columns & rows;
}
