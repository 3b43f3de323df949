#pragma once

// A mouse position in a view, in window pixels from the top-left corner.
struct PixelPosition {
    int x = 0;
    int y = 0;

    bool operator==(const PixelPosition&) const = default;
};
