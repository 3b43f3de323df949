#pragma once

#include "math/Quaternion.h"

#include <array>

enum class Projection { Perspective, Orthographic };

// Where a view of the production editor starts and returns to on a double-click.
struct HomeView {
    Quaternion orientation;
    Projection projection;
    bool orbitAllowed;
};

// The four views in grid order (top left, top right, bottom left, bottom right): a perspective
// view from an eye near (2.17, 0.51, 1.59), then orthographic views from below (up along +z),
// from the -x side and from the -z side. 0.7071068 is the float nearest to √½; the last
// orientation is the third one applied twice.
inline constexpr std::array<HomeView, 4> quadViewHomes{{
    {{0.0053111f, -0.4756333f, 0.0021695f, -0.8796164f}, Projection::Perspective, true},
    {{0.7071068f, 0.0f, 0.0f, 0.7071068f}, Projection::Orthographic, false},
    {{0.0f, -0.7071068f, 0.0f, 0.7071068f}, Projection::Orthographic, false},
    {{0.0f, -1.0f, 0.0f, 0.0f}, Projection::Orthographic, false},
}};
