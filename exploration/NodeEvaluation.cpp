#include "exploration/NodeEvaluation.h"

#include "world/Production.h"

namespace {

// The fade band ends at this multiple of the threshold (the double nearest to the float 1.6).
constexpr double FadeBandEnd = static_cast<double>(1.6f);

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

}  // namespace

bool GiveWayToChildren(RenderParameters& parameters, const InstanceNode& node,
                       const Matrix4& modelView, float size, float alphaIn, float& childAlpha,
                       int scaleLevel) {
    const float threshold = node.symbol->Threshold();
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
