#pragma once

#include <algorithm>

// The size a canvas's viewport is given: a canvas squeezed to nothing still has one pixel in
// each direction, so the explorer's aspect ratio (width / height) stays finite.
struct ViewportSize {
    int width;
    int height;

    static ViewportSize OfClientArea(int clientWidth, int clientHeight) {
        return ViewportSize{std::max(clientWidth, 1), std::max(clientHeight, 1)};
    }
};
