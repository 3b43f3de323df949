#pragma once

#include "math/Matrix.h"

class FrameContent;

// The explorer's view of an exported frame, as a camera and a light for other tools. The
// camera keeps the drawing's field of view and aspect; its clip range is the frame's own, so
// that a program that takes it shows the frame whole: the near plane at a fraction of the
// nearest depth anything is drawn at (never in front of it), the far plane a little beyond
// the farthest. Drawn means inside the view as the drawing clipped it: a floor reaching
// behind the viewer counts from where the view first meets it. The drawing's own near plane
// lies much closer, as the viewer may come close to anything, and with its far plane stretched
// over the farthest surroundings it would leave other programs' depth buffers without
// precision.
struct ExportView {
    // The near plane's depth as a share of the nearest drawn depth: room to move closer.
    static constexpr double nearShare = 0.5;
    // How far the far plane lies behind the farthest drawn depth, as a share of it.
    static constexpr double farMargin = 0.01;

    // The vertical field of view in radians and the width over the height.
    double yfov = 0.0;
    double aspectRatio = 1.0;
    double znear = 0.0;
    double zfar = 0.0;
    // The nearest and the farthest depth anything is drawn at; both 0 for a frame that draws
    // nothing (whose planes are then the drawing's own, the far one as far as the deepest
    // level reaches).
    double nearestDepth = 0.0;
    double farthestDepth = 0.0;
    // Towards the light, in eye coordinates, of length 1.
    Vector4 towardsLight;

    // The view of `content` drawn with the perspective `projection` (centred on the view's
    // axis, as the explorer's is).
    static ExportView Of(const FrameContent& content, const Matrix4& projection);
};
