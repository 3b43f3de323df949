#include "occlusion/OcclusionBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math/Float4.h"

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

// Pixel centres of a cell, relative to its lower left corner, in bit order: row by row.
struct CellSamples {
    float x[OcclusionBuffer::cellSize * OcclusionBuffer::cellSize];
    float y[OcclusionBuffer::cellSize * OcclusionBuffer::cellSize];

    constexpr CellSamples() : x{}, y{} {
        for (int i = 0; i < OcclusionBuffer::cellSize * OcclusionBuffer::cellSize; ++i) {
            x[i] = static_cast<float>(i % OcclusionBuffer::cellSize) + 0.5f;
            y[i] = static_cast<float>(i / OcclusionBuffer::cellSize) + 0.5f;
        }
    }
};
constexpr CellSamples samples;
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
    const double left = std::max(std::min({a.x, b.x, c.x}), 0.0);
    const double right = std::min(std::max({a.x, b.x, c.x}), static_cast<double>(width));
    const double bottom = std::max(std::min({a.y, b.y, c.y}), 0.0);
    const double top = std::min(std::max({a.y, b.y, c.y}), static_cast<double>(height));
    if (!(left < right && bottom < top)) {
        return;
    }

    Edge edges[3];
    const Corner* corners[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const Corner& p = *corners[i];
        const Corner& q = *corners[(i + 1) % 3];
        const double along = std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y));
        if (!(along > 0.0)) {
            return;
        }
        edges[i].a = -(q.y - p.y) / along;
        edges[i].b = (q.x - p.x) / along;
        edges[i].c = -(edges[i].a * p.x + edges[i].b * p.y);
        edges[i].margin = shared[i] ? -insideMargin : insideMargin;
    }

    // Depth is linear across the picture: its plane through the corners.
    const double rise1 = b.z - a.z;
    const double rise2 = c.z - a.z;
    const double slopeX = (rise1 * (c.y - a.y) - rise2 * (b.y - a.y)) / area2;
    const double slopeY = (rise2 * (b.x - a.x) - rise1 * (c.x - a.x)) / area2;
    const double reach = (std::abs(slopeX) + std::abs(slopeY)) * (0.5 * cellSize + depthWidening);
    const float farthestCorner = std::max({a.z, b.z, c.z});

    const int firstColumn = static_cast<int>(left) / cellSize;
    const int lastColumn = std::min(static_cast<int>(right) / cellSize, columns - 1);
    const int firstRow = static_cast<int>(bottom) / cellSize;
    const int lastRow = std::min(static_cast<int>(top) / cellSize, rows - 1);
    for (int y = firstRow; y <= lastRow; ++y) {
        for (int x = firstColumn; x <= lastColumn; ++x) {
            const double centreX = (x + 0.5) * cellSize;
            const double centreY = (y + 0.5) * cellSize;
            const double atCentre = a.z + slopeX * (centreX - a.x) + slopeY * (centreY - a.y);
            const float depth = std::min(static_cast<float>(atCentre + reach), farthestCorner);
            // Most cells of a frame are covered early by the nearest occluders.
            if (!(depth < fullDepth[static_cast<std::size_t>(y * columns + x)])) {
                continue;
            }
            const Mask covered = Coverage(x, y, edges);
            if (covered != 0) {
                AddToCell(x, y, covered, depth);
            }
        }
    }
}

OcclusionBuffer::Mask OcclusionBuffer::Coverage(int cellX, int cellY,
                                                const Edge (&edges)[3]) const {
    const double originX = cellX * cellSize;
    const double originY = cellY * cellSize;
    float distance[3];
    bool allInside = true;
    for (int i = 0; i < 3; ++i) {
        const Edge& edge = edges[i];
        const double atOrigin = edge.a * originX + edge.b * originY + edge.c;
        const double least = atOrigin + std::min(edge.a * firstCentre, edge.a * lastCentre) +
                             std::min(edge.b * firstCentre, edge.b * lastCentre);
        const double most = atOrigin + std::max(edge.a * firstCentre, edge.a * lastCentre) +
                            std::max(edge.b * firstCentre, edge.b * lastCentre);
        if (!(most > edge.margin)) {
            return 0;
        }
        allInside = allInside && least > edge.margin;
        distance[i] = static_cast<float>(atOrigin);
    }
    if (allInside) {
        return allPixels;
    }
    // Four pixel centres at a time: a lane is covered when it is inside all three edges.
    Float4 start[3], stepX[3], stepY[3];
    for (int i = 0; i < 3; ++i) {
        start[i] = Splat(distance[i] - static_cast<float>(edges[i].margin));
        stepX[i] = Splat(static_cast<float>(edges[i].a));
        stepY[i] = Splat(static_cast<float>(edges[i].b));
    }
    Mask mask = 0;
    for (int s = 0; s < cellPixels; s += 4) {
        const Float4 x = LoadFloat4(samples.x + s);
        const Float4 y = LoadFloat4(samples.y + s);
        Mask4 inside = (start[0] + stepX[0] * x + stepY[0] * y) > Splat(0.0f);
        inside &= (start[1] + stepX[1] * x + stepY[1] * y) > Splat(0.0f);
        inside &= (start[2] + stepX[2] * x + stepY[2] * y) > Splat(0.0f);
        const auto bits = static_cast<Mask>((inside[0] & 1) | (inside[1] & 2) | (inside[2] & 4) |
                                            (inside[3] & 8));
        mask |= bits << s;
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

OcclusionBuffer::Cells OcclusionBuffer::CellsOf(const Rectangle& area) const {
    const auto cellOf = [](float at, int size, int cells) {
        const int pixel = static_cast<int>(std::clamp(at, 0.0f, static_cast<float>(size)));
        return static_cast<std::uint16_t>(std::min(pixel / cellSize, cells - 1));
    };
    return Cells{cellOf(area.x0, width, columns), cellOf(area.y0, height, rows),
                 cellOf(area.x1, width, columns), cellOf(area.y1, height, rows)};
}

bool OcclusionBuffer::Hides(const Cells& cells, float depth) const {
    for (int y = cells.y0; y <= cells.y1; ++y) {
        const float* row = fullDepth.data() + static_cast<std::size_t>(y * columns);
        for (int x = cells.x0; x <= cells.x1; ++x) {
            if (!(row[x] < depth)) {
                return false;
            }
        }
    }
    return true;
}
