#include "exploration/NodeEvaluation.h"

#include "world/Production.h"
#include "world/Symbol.h"

#include <algorithm>

namespace {

// A node whose sphere, enlarged by this factor, contains the eye is never culled.
constexpr double EyeInsideFactor = 1.3;
// The fade band ends at this multiple of the threshold (the double nearest to the float 1.6).
constexpr double FadeBandEnd = static_cast<double>(1.6f);
// Scores of nodes that do not contain the eye are capped here, below every containing node.
constexpr float OutsideScoreOffset = 100000.0f;
constexpr float MinimumInsideScore = 1e-9f;
constexpr float BehindEyeZ = 2.0f;

Vector4 Add(const Vector4& a, const Vector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

Vector4 Column(const Matrix4& m, int c) {
    return {m[4 * c], m[4 * c + 1], m[4 * c + 2], m[4 * c + 3]};
}

// The eight corners of the unit cube after the perspective division, one array per
// coordinate.
struct ProjectedCorners {
    static constexpr int Count = 8;
    float x[Count];
    float y[Count];
    float z[Count];
};

// Clip coordinates of the corners (0,0,0), (1,0,0), (1,1,0), (0,1,0), (0,1,1), (0,0,1), (1,0,1),
// (1,1,1): column 3 plus, in column order, the columns of the coordinates that are 1. Partial
// sums are shared between corners, which leaves every rounding as it is. A corner behind the
// eye is moved onto the plane w = nearW; with nearW = 0 the division then gives infinities (or
// NaN for 0 / 0).
ProjectedCorners ProjectCorners(const Matrix4& clip, float nearW) {
    const Vector4 o = Column(clip, 3);
    const Vector4 c0 = Column(clip, 0), c1 = Column(clip, 1), c2 = Column(clip, 2);
    const Vector4 ox = Add(o, c0);
    const Vector4 oy = Add(o, c1);
    const Vector4 oxy = Add(ox, c1);
    const Vector4 clipCorners[ProjectedCorners::Count] = {
        o, ox, oxy, oy, Add(oy, c2), Add(o, c2), Add(ox, c2), Add(oxy, c2),
    };
    ProjectedCorners projected;
    for (int i = 0; i < ProjectedCorners::Count; ++i) {
        Vector4 corner = clipCorners[i];
        if (corner.w < nearW) {
            corner.w = nearW;
            corner.z = BehindEyeZ;
        }
        projected.x[i] = corner.x / corner.w;
        projected.y[i] = corner.y / corner.w;
        projected.z[i] = corner.z / corner.w;
    }
    return projected;
}

// True when every value is at most -1 or every value is at least 1. NaN values count as on
// neither side.
bool AllBeyondOneSide(const float (&values)[ProjectedCorners::Count]) {
    bool anyAboveMinusOne = false;
    bool anyBelowOne = false;
    for (float value : values) {
        anyAboveMinusOne |= value > -1.0f;
        anyBelowOne |= value < 1.0f;
    }
    return !anyAboveMinusOne || !anyBelowOne;
}

bool IsOutsideView(const ProjectedCorners& corners) {
    return AllBeyondOneSide(corners.x) || AllBeyondOneSide(corners.y) ||
           AllBeyondOneSide(corners.z);
}

// The bounds start at the far sides of the viewport but do not clamp: corners outside widen
// the area beyond 4, and an infinite corner makes it infinite. NaN never moves a bound.
float ProjectedArea(const ProjectedCorners& corners) {
    float minX = 1.0f, maxX = -1.0f, minY = 1.0f, maxY = -1.0f;
    for (int i = 0; i < ProjectedCorners::Count; ++i) {
        const float x = corners.x[i], y = corners.y[i];
        minX = x < minX ? x : minX;
        maxX = x > maxX ? x : maxX;
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
    }
    return (maxX - minX) * (maxY - minY);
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

BoundingSphere ComputeBoundingSphere(const Matrix4& m) {
    const Vector4 sum = Add(Add(Column(m, 0), Column(m, 1)), Column(m, 2));
    const Vector4 h = {0.5f * sum.x, 0.5f * sum.y, 0.5f * sum.z, 0.5f * sum.w};
    BoundingSphere sphere;
    sphere.centre = Add(Column(m, 3), h);
    sphere.radiusSquared = ((0.0f + h.x * h.x) + h.y * h.y) + h.z * h.z;
    const Vector4& c = sphere.centre;
    const float distanceSquared = ((0.0f + c.x * c.x) + c.y * c.y) + c.z * c.z;
    sphere.eyeInside = EyeInsideFactor * sphere.radiusSquared > distanceSquared;
    return sphere;
}

bool EvaluateNode(RenderParameters& parameters, const InstanceNode& node, const Matrix4& modelView,
                  const BoundingSphere& sphere, float alphaIn, float& childAlpha, int scaleLevel) {
    const ProjectedCorners corners =
        ProjectCorners(Multiply(parameters.projection, modelView), parameters.nearW);
    if (!sphere.eyeInside && IsOutsideView(corners)) {
        return false;
    }
    const float size = ProjectedArea(corners);
    const float threshold = node.symbol->Threshold();
    const float alpha = FadeFactor(size, threshold);

    if (node.symbol->OwnProductions().empty() || threshold > size) {
        DrawOwnModel(parameters, node, modelView, alphaIn, scaleLevel);
        return false;
    }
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

bool OfferCameraNode(CameraNodeCandidate& candidate, InstanceNode* node,
                     const BoundingSphere& sphere, int scaleLevel) {
    if (scaleLevel != 0) {
        return false;
    }
    const float score = sphere.eyeInside
                            ? std::max(1.0f / sphere.radiusSquared, MinimumInsideScore)
                            : std::min(sphere.radiusSquared - OutsideScoreOffset, -1.0f);
    if (candidate.node == nullptr || candidate.score < score) {
        candidate.node = node;
        candidate.score = score;
    }
    return false;
}
