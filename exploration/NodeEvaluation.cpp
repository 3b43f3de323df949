#include "exploration/NodeEvaluation.h"

#include "math/Float4.h"

#include "world/Production.h"
#include "world/Symbol.h"

#include <algorithm>

namespace {

// The fade band ends at this multiple of the threshold (the double nearest to the float 1.6).
constexpr double FadeBandEnd = static_cast<double>(1.6f);
constexpr float BehindEyeZ = 2.0f;

// The eight corners of the unit cube after the perspective division, each as (x, y, z, w / w);
// the last lane is never read.
struct ProjectedCorners {
    static constexpr int Count = 8;
    Float4 corners[Count];
};

// A corner's clip coordinates divided by its w. A corner behind the eye is first moved onto
// the plane w = nearW with z = 2; with nearW = 0 the division then gives infinities (or NaN for
// 0 / 0). One vector division per corner gives exactly the three scalar quotients.
Float4 Divided(Float4 clip, float nearW) {
    if (clip[3] < nearW) {
        clip[2] = BehindEyeZ;
        clip[3] = nearW;
    }
    return clip / LaneOf<3>(clip);
}

Float4 DividedInFront(Float4 clip) {
    return clip / LaneOf<3>(clip);
}

// Clip coordinates of the corners (0,0,0), (1,0,0), (1,1,0), (0,1,0), (0,1,1), (0,0,1), (1,0,1),
// (1,1,1): column 3 plus, in column order, the columns of the coordinates that are 1. Partial
// sums are shared between corners, which leaves every rounding as it is.
ProjectedCorners ProjectCorners(const Matrix4& clip, float nearW) {
    const Float4 o = ColumnOf(clip, 3);
    const Float4 c0 = ColumnOf(clip, 0), c1 = ColumnOf(clip, 1), c2 = ColumnOf(clip, 2);
    const Float4 ox = o + c0;
    const Float4 oy = o + c1;
    const Float4 oxy = ox + c1;
    const Float4 clipped[ProjectedCorners::Count] = {o,       ox,     oxy,     oy,
                                                     oy + c2, o + c2, ox + c2, oxy + c2};
    // Corners behind the eye are rare: one test of all eight w lanes spares a branch per corner
    // on the usual path. A NaN w is not behind, as in Divided.
    const Float4 near = Splat(nearW);
    Mask4 behind = clipped[0] < near;
    for (int i = 1; i < ProjectedCorners::Count; ++i) {
        behind |= clipped[i] < near;
    }
    ProjectedCorners projected;
    if (behind[3] != 0) {
        for (int i = 0; i < ProjectedCorners::Count; ++i) {
            projected.corners[i] = Divided(clipped[i], nearW);
        }
    } else {
        for (int i = 0; i < ProjectedCorners::Count; ++i) {
            projected.corners[i] = DividedInFront(clipped[i]);
        }
    }
    return projected;
}

// The corners' smallest and largest x, y and z. The bounds start at the far sides of the
// viewport and move only for a corner strictly beyond them, so a NaN value never moves one.
struct ViewBounds {
    Float4 low;
    Float4 high;
};

ViewBounds BoundsOf(const ProjectedCorners& projected) {
    ViewBounds bounds{Splat(1.0f), Splat(-1.0f)};
    for (const Float4& corner : projected.corners) {
        bounds.low = corner < bounds.low ? corner : bounds.low;
        bounds.high = corner > bounds.high ? corner : bounds.high;
    }
    return bounds;
}

// Invisible when, on one of the axes x, y and z, every value is at most -1 or every value is
// at least 1; NaN values count as on neither side. A bound moved off its start is exactly a
// corner on the near side of it, so the bounds answer without another pass over the corners.
bool IsOutsideView(const ViewBounds& bounds) {
    const Mask4 inside = (bounds.high > Splat(-1.0f)) & (bounds.low < Splat(1.0f));
    return (inside[0] & inside[1] & inside[2]) == 0;
}

// The bounds do not clamp: corners outside widen the area beyond 4, and an infinite corner
// makes it infinite.
float ProjectedArea(const ViewBounds& bounds) {
    return (bounds.high[0] - bounds.low[0]) * (bounds.high[1] - bounds.low[1]);
}

float FadeFactor(float size, float threshold) {
    if (threshold == 0.0f) {
        return 1.0f;
    }
    const float bandEnd = static_cast<float>(threshold * FadeBandEnd);
    if (size >= bandEnd) {
        return 1.0f;
    }
    return (size - threshold) / (bandEnd - threshold);
}

void DrawOwnModel(RenderParameters& parameters, const InstanceNode& node, const Matrix4& modelView,
                  float alpha, int scaleLevel) {
    node.symbol->Draw(parameters.frame, &modelView, alpha, scaleLevel, false);
}

}  // namespace

bool EvaluateNode(RenderParameters& parameters, const InstanceNode& node, const Matrix4& modelView,
                  bool eyeInside, float alphaIn, float& childAlpha, int scaleLevel) {
    const ViewBounds bounds =
        BoundsOf(ProjectCorners(Multiply(parameters.projection, modelView), parameters.nearW));
    if (!eyeInside && IsOutsideView(bounds)) {
        return false;
    }
    const float size = ProjectedArea(bounds);
    const float threshold = node.symbol->Threshold();
    if (node.symbol->OwnProductions().empty() || threshold > size) {
        DrawOwnModel(parameters, node, modelView, alphaIn, scaleLevel);
        return false;
    }
    // Only nodes that give way to their children fade; most nodes of a frame are leaves.
    const float alpha = FadeFactor(size, threshold);
    childAlpha = alphaIn;
    if (alpha <= 0.0f || alpha >= 1.0f) {
        return true;
    }
    // A production replaced under a running explorer has no fade to apply; treat it as none.
    const int fade = node.production != nullptr ? node.production->Fade() : NoFade;
    switch (fade) {
        case FadeIn:
            DrawOwnModel(parameters, node, modelView, alphaIn, scaleLevel);
            childAlpha = alphaIn * alpha;
            break;
        case FadeOut:
            DrawOwnModel(parameters, node, modelView, (1.0f - alpha) * alphaIn, scaleLevel);
            break;
        case FadeInAndOut:
            DrawOwnModel(parameters, node, modelView, (1.0f - alpha) * alphaIn, scaleLevel);
            childAlpha = alphaIn * alpha;
            break;
        default:
            break;
    }
    return true;
}
