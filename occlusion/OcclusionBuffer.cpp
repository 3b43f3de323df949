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

void OcclusionBuffer::AddSilhouette(const Corner* corners, int count) {
    constexpr bool outer[maxCorners] = {};
    Plane plane;
    plane.farthest = corners[0].z;
    for (int i = 1; i < count; ++i) {
        plane.farthest = std::max(plane.farthest, corners[i].z);
    }
    plane.atOrigin = plane.farthest;
    FitOver(corners, count, plane);
    AddConvex(corners, outer, count, plane);
}

// A convex solid's front surface is, at each point on screen, the farthest of its front faces'
// planes there: a convex function of the point, which lies under any plane that lies over it
// at the outline's corners. There the front surface is no farther than the corner's own depth.
// The plane is fitted to those depths by least squares and raised until it lies over each.
void OcclusionBuffer::FitOver(const Corner* corners, int count, Plane& plane) {
    double meanX = 0.0, meanY = 0.0, meanZ = 0.0;
    for (int i = 0; i < count; ++i) {
        meanX += corners[i].x;
        meanY += corners[i].y;
        meanZ += corners[i].z;
    }
    meanX /= count;
    meanY /= count;
    meanZ /= count;
    double xx = 0.0, xy = 0.0, yy = 0.0, xz = 0.0, yz = 0.0;
    for (int i = 0; i < count; ++i) {
        const double x = corners[i].x - meanX;
        const double y = corners[i].y - meanY;
        const double z = corners[i].z - meanZ;
        xx += x * x;
        xy += x * y;
        yy += y * y;
        xz += x * z;
        yz += y * z;
    }
    const double determinant = xx * yy - xy * xy;
    // An outline too thin to fit a plane to keeps its farthest depth.
    if (!(determinant > 1e-9 * xx * yy)) {
        return;
    }
    const double slopeX = (xz * yy - yz * xy) / determinant;
    const double slopeY = (yz * xx - xz * xy) / determinant;
    double atMean = meanZ;
    for (int i = 0; i < count; ++i) {
        const double fitted =
            atMean + slopeX * (corners[i].x - meanX) + slopeY * (corners[i].y - meanY);
        atMean += std::max(corners[i].z - fitted, 0.0);
    }
    if (!std::isfinite(atMean) || !std::isfinite(slopeX) || !std::isfinite(slopeY)) {
        return;
    }
    plane.slopeX = slopeX;
    plane.slopeY = slopeY;
    plane.atOrigin = atMean - slopeX * meanX - slopeY * meanY;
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

    const double reach =
        (std::abs(plane.slopeX) + std::abs(plane.slopeY)) * (0.5 * cellSize + depthWidening);
    const int firstColumn = static_cast<int>(left) / cellSize;
    const int lastColumn = std::min(static_cast<int>(right) / cellSize, columns - 1);
    const int firstRow = static_cast<int>(bottom) / cellSize;
    const int lastRow = std::min(static_cast<int>(top) / cellSize, rows - 1);
    // Most cells a polygon touches are covered nearer already by the nearer occluders drawn
    // before it: its outline, and the spans of a row of cells, are worked out only once a
    // cell needs them.
    Outline outline;
    bool outlined = false;
    RowSpans spans;
    for (int y = firstRow; y <= lastRow; ++y) {
        bool spanned = false;
        for (int x = firstColumn; x <= lastColumn; ++x) {
            const double centreX = (x + 0.5) * cellSize;
            const double centreY = (y + 0.5) * cellSize;
            const double atCentre =
                plane.atOrigin + plane.slopeX * centreX + plane.slopeY * centreY;
            const float depth = std::min(static_cast<float>(atCentre + reach), plane.farthest);
            if (!(depth < fullDepth[static_cast<std::size_t>(y * columns + x)])) {
                continue;
            }
            if (!outlined) {
                if (!OutlineOf(corners, shared, count, outline)) {
                    return;
                }
                outlined = true;
            }
            if (!spanned) {
                SpansOfRow(outline, y, spans);
                spanned = true;
            }
            const Mask covered = MaskOf(spans, x);
            if (covered != 0) {
                AddToCell(x, y, covered, depth);
            }
        }
    }
}

bool OcclusionBuffer::OutlineOf(const Corner* corners, const bool* shared, int count,
                                Outline& outline) {
    outline.afters = 0;
    outline.befores = 0;
    outline.bottom = -std::numeric_limits<double>::infinity();
    outline.top = std::numeric_limits<double>::infinity();
    for (int i = 0; i < count; ++i) {
        const Corner& p = corners[i];
        const Corner& q = corners[(i + 1) % count];
        const double dx = q.x - p.x;
        const double dy = q.y - p.y;
        // a x + b y + c is the distance of (x, y) from the edge's line, positive inside, times
        // the edge's length, less the margin times about that length: more than it for a margin
        // that keeps centres out, less for one that lets them in, so that either errs on the
        // side of showing without a square root.
        const double a = -dy;
        const double b = dx;
        const double length =
            shared[i] ? std::max(std::abs(dx), std::abs(dy)) : std::abs(dx) + std::abs(dy);
        if (!(length > 0.0)) {
            return false;
        }
        const double margin = shared[i] ? -insideMargin : insideMargin;
        const double c = dy * p.x - dx * p.y - margin * length;
        const double f = -1.0 / a;
        if (!std::isfinite(f)) {
            // Along a row, or so nearly that x does not count: it bounds the rows.
            if (b > 0.0) {
                outline.bottom = std::max(outline.bottom, -c / b);
            } else {
                outline.top = std::min(outline.top, -c / b);
            }
        } else if (a > 0.0) {
            outline.after[outline.afters++] = {b * f, c * f};
        } else {
            outline.before[outline.befores++] = {b * f, c * f};
        }
    }
    return true;
}

void OcclusionBuffer::SpansOfRow(const Outline& outline, int cellY, RowSpans& spans) const {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    spans.earliestFirst = width;
    spans.latestFirst = 0;
    spans.earliestEnd = width;
    spans.latestEnd = 0;
    for (int row = 0; row < cellSize; ++row) {
        const double y = cellY * cellSize + row + firstCentre;
        const bool within = outline.bottom < y && y < outline.top;
        double after = within ? -infinity : infinity;
        double before = within ? infinity : -infinity;
        for (int i = 0; i < outline.afters; ++i) {
            after = std::max(after, outline.after[i].step * y + outline.after[i].at);
        }
        for (int i = 0; i < outline.befores; ++i) {
            before = std::min(before, outline.before[i].step * y + outline.before[i].at);
        }
        // Pixel centres at x = k + 0.5 with after < x < before: k from floor(after + 0.5) to
        // before ceil(before - 0.5). Clamped to the picture first, the numbers rounded are
        // positive, which truncating floors.
        const double from = std::clamp(after, -0.5, static_cast<double>(width)) + 0.5;
        const double to = std::clamp(before, 0.5, width + 0.5) - 0.5;
        const int first = static_cast<int>(from);
        const int end = static_cast<int>(to) + (to > static_cast<int>(to) ? 1 : 0);
        spans.first[row] = first;
        spans.end[row] = end;
        spans.earliestFirst = std::min(spans.earliestFirst, first);
        spans.latestFirst = std::max(spans.latestFirst, first);
        spans.earliestEnd = std::min(spans.earliestEnd, end);
        spans.latestEnd = std::max(spans.latestEnd, end);
    }
}

OcclusionBuffer::Mask OcclusionBuffer::MaskOf(const RowSpans& spans, int cellX) {
    const int left = cellX * cellSize;
    const int right = left + cellSize;
    if (spans.latestFirst <= left && right <= spans.earliestEnd) {
        return allPixels;
    }
    if (!(spans.earliestFirst < right && left < spans.latestEnd)) {
        return 0;
    }
    Mask mask = 0;
    for (int row = 0; row < cellSize; ++row) {
        const int first = std::clamp(spans.first[row] - left, 0, cellSize);
        const int end = std::clamp(spans.end[row] - left, 0, cellSize);
        if (first < end) {
            mask |= ((Mask{1} << end) - (Mask{1} << first)) << (row * cellSize);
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
