#pragma once

#include "editor/core/PixelPosition.h"
#include "math/Quaternion.h"

// The turn that carries the point under `from` to the point under `to` on a ball filling the
// view (width by height pixels), in the view's coordinates: x right, y up, z towards the
// viewer. A unit quaternion; the identity for a move too small to have a direction.
Quaternion Arcball(PixelPosition from, PixelPosition to, int width, int height);
