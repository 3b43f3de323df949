#pragma once

#include "exploration/InstanceNode.h"
#include "math/Matrix.h"

class GraphicsFrame;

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
};

// All arithmetic in float, rounded after every operation, in the order the comparisons with
// other instances rely on.
BoundingSphere ComputeBoundingSphere(const Matrix4& modelView);

// Draws what `node` shows of itself and returns whether its children are wanted. `childAlpha`
// is preset to 1 by the caller and changed only when the children are wanted.
bool EvaluateNode(RenderParameters& parameters, const InstanceNode& node, const Matrix4& modelView,
                  const BoundingSphere& sphere, float alphaIn, float& childAlpha, int scaleLevel);

// Records `node` in `candidate` if it is a better reference frame than the one recorded so far.
// Returns false, so that it never forces an expansion.
bool OfferCameraNode(CameraNodeCandidate& candidate, InstanceNode* node,
                     const BoundingSphere& sphere, int scaleLevel);
