#pragma once

#include "math/Float4.h"
#include "math/Matrix.h"

// A node's unit cube after projection and perspective division, reduced to what node
// evaluation asks of it: the smallest and largest x, y and z of its eight corners. All
// arithmetic in float, rounded after every operation, in the order the comparisons with other
// instances rely on. Inline, as it runs for every instance.
class ProjectedCube {
public:
    // `clip` is projection times model-view. A corner whose clip w is below `nearW` counts as
    // behind the eye.
    ProjectedCube(const Matrix4& clip, float nearW) {
        const Float4 o = ColumnOf(clip, 3);
        const Float4 c0 = ColumnOf(clip, 0), c1 = ColumnOf(clip, 1), c2 = ColumnOf(clip, 2);
        // The corners (0,0,0), (1,0,0), (1,1,0), (0,1,0), (0,1,1), (0,0,1), (1,0,1), (1,1,1):
        // column 3 plus, in column order, the columns of the coordinates that are 1. Partial
        // sums are shared between corners, which leaves every rounding as it is.
        const Float4 ox = o + c0;
        const Float4 oy = o + c1;
        const Float4 oxy = ox + c1;
        const Float4 corners[CornerCount] = {o, ox, oxy, oy, oy + c2, o + c2, ox + c2, oxy + c2};
        if (AnyBehind(corners, nearW)) {
            for (const Float4& corner : corners) {
                Bound(DividedBehind(corner, nearW));
            }
        } else {
            for (const Float4& corner : corners) {
                Bound(corner / LaneOf<3>(corner));
            }
        }
    }

    // Invisible when, on one of the axes x, y and z, every value is at most -1 or every value
    // is at least 1; NaN values count as on neither side. A bound moved off its start is
    // exactly a corner on the near side of it, so the bounds answer without another pass.
    bool OutsideView() const {
        const Mask4 inside = (high > Splat(-1.0f)) & (low < Splat(1.0f));
        return (inside[0] & inside[1] & inside[2]) == 0;
    }

    // The bounds do not clamp: corners outside widen the area beyond 4, and an infinite corner
    // makes it infinite.
    float Area() const { return (high[0] - low[0]) * (high[1] - low[1]); }

private:
    static constexpr int CornerCount = 8;
    static constexpr float BehindEyeZ = 2.0f;

    // Corners behind the eye are rare: one test of all eight w lanes spares a branch per
    // corner on the usual path. A NaN w is not behind.
    static bool AnyBehind(const Float4 (&corners)[CornerCount], float nearW) {
        const Float4 near = Splat(nearW);
        const Float4 firstW = __builtin_shufflevector(
            __builtin_shufflevector(corners[0], corners[1], 3, 7, 3, 7),
            __builtin_shufflevector(corners[2], corners[3], 3, 7, 3, 7), 0, 1, 4, 5);
        const Float4 lastW = __builtin_shufflevector(
            __builtin_shufflevector(corners[4], corners[5], 3, 7, 3, 7),
            __builtin_shufflevector(corners[6], corners[7], 3, 7, 3, 7), 0, 1, 4, 5);
        return AnyLane((firstW < near) | (lastW < near));
    }

    // A corner behind the eye is first moved onto the plane w = nearW with z = 2; with
    // nearW = 0 the division then gives infinities (or NaN for 0 / 0). One vector division per
    // corner gives exactly the three scalar quotients; the last lane is never read.
    static Float4 DividedBehind(Float4 clip, float nearW) {
        if (clip[3] < nearW) {
            clip[2] = BehindEyeZ;
            clip[3] = nearW;
        }
        return clip / LaneOf<3>(clip);
    }

    // The bounds start at the far sides of the viewport and move only for a corner strictly
    // beyond them, corner by corner, so a NaN value never moves one.
    void Bound(Float4 corner) {
        low = corner < low ? corner : low;
        high = corner > high ? corner : high;
    }

    Float4 low = Splat(1.0f);
    Float4 high = Splat(-1.0f);
};
