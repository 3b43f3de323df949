#pragma once

#include "exploration/InstanceNode.h"
#include "exploration/ProjectedCube.h"
#include "math/Matrix.h"
#include "world/Symbol.h"

#include <algorithm>
#include <atomic>

class GraphicsFrame;
class SymbolReach;

// A node's unit cube seen from the eye: the sphere through its corners.
struct BoundingSphere {
    Vector4 centre;
    float radiusSquared;
    bool eyeInside;
};

// Built once per frame by the frame loop.
struct RenderParameters {
    GraphicsFrame* frame;
    Matrix4 projection;
    // Clip w below which a corner counts as behind the eye.
    float nearW;
};

// The best instance so far for the next frame's camera node. Offered to by the frame thread
// only, so it needs no lock.
struct CameraNodeCandidate {
    float score = 0.0f;
    InstanceNode* node = nullptr;
};

struct ExpansionContext {
    CameraNodeCandidate* candidate;
    RenderParameters* parameters;
    // Where each symbol's instances draw, so that the items of a subtree are grouped in the
    // frame under one box; null groups nothing.
    const SymbolReach* reach = nullptr;
    // Once set, the tree grows no further than the camera node's line of descent, so that a
    // frame of a huge world that is not going to be drawn ends soon; null never stops.
    const std::atomic<bool>* stop = nullptr;
};

// All arithmetic in float, rounded after every operation, in the order the comparisons with
// other instances rely on. Inline, as it runs for every instance.
inline BoundingSphere ComputeBoundingSphere(const Matrix4& m) {
    // A node whose sphere, enlarged by this factor, contains the eye is never culled.
    constexpr double EyeInsideFactor = 1.3;
    const Float4 sum = (ColumnOf(m, 0) + ColumnOf(m, 1)) + ColumnOf(m, 2);
    const Float4 h = Splat(0.5f) * sum;
    const Float4 c = ColumnOf(m, 3) + h;
    BoundingSphere sphere;
    sphere.centre = {c[0], c[1], c[2], c[3]};
    // Both sums of squares side by side, radius in lane 0 and distance in lane 1, each
    // ((x² + y²) + z²); they start from the first square rather than from 0 + it: a square is
    // never -0, so the two are the same float.
    const Float4 hh = h * h, cc = c * c;
    const Float4 xy = __builtin_shufflevector(hh, cc, 0, 4, 1, 5);
    const Float4 z = __builtin_shufflevector(hh, cc, 2, 6, 3, 7);
    const Float4 sums = (xy + __builtin_shufflevector(xy, xy, 2, 3, 2, 3)) + z;
    sphere.radiusSquared = sums[0];
    sphere.eyeInside = EyeInsideFactor * sums[0] > sums[1];
    return sphere;
}

// Draws the model of `node`'s own symbol, not its children's.
inline void DrawOwnModel(RenderParameters& parameters, const InstanceNode& node,
                         const Matrix4& modelView, float alpha, int scaleLevel) {
    node.symbol->Draw(parameters.frame, &modelView, alpha, scaleLevel, false);
}

// The part of EvaluateNode for a node larger than its threshold, which gives way to its
// children and may fade: rare, so not inline.
bool GiveWayToChildren(RenderParameters& parameters, const InstanceNode& node,
                       const Matrix4& modelView, float size, float alphaIn, float& childAlpha,
                       int scaleLevel);

// Draws what `node` shows of itself and returns whether its children are wanted. `childAlpha`
// is preset to 1 by the caller and changed only when the children are wanted. `eyeInside` is
// the node's bounding sphere's: a node around the eye is never culled. Inline, as it runs for
// every instance.
inline bool EvaluateNode(RenderParameters& parameters, const InstanceNode& node,
                         const Matrix4& modelView, bool eyeInside, float alphaIn, float& childAlpha,
                         int scaleLevel) {
    const ProjectedCube cube(Multiply(parameters.projection, modelView), parameters.nearW);
    if (!eyeInside && cube.OutsideView()) {
        return false;
    }
    const float size = cube.Area();
    if (node.symbol->OwnProductions().empty() || node.symbol->Threshold() > size) {
        DrawOwnModel(parameters, node, modelView, alphaIn, scaleLevel);
        return false;
    }
    return GiveWayToChildren(parameters, node, modelView, size, alphaIn, childAlpha, scaleLevel);
}

// Records `node` in `candidate` if it is a better reference frame than the one recorded so far.
// Returns false, so that it never forces an expansion. Inline, as it runs for every instance.
inline bool OfferCameraNode(CameraNodeCandidate& candidate, InstanceNode* node,
                            const BoundingSphere& sphere, int scaleLevel) {
    // Scores of nodes that do not contain the eye are capped here, below every containing node.
    constexpr float OutsideScoreOffset = 100000.0f;
    constexpr float MinimumInsideScore = 1e-9f;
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
