#pragma once

#include <algorithm>
#include <array>

// A box along the coordinate axes. The default box is empty (low above high) and adds nothing
// to the boxes it is joined with.
struct AxisBox {
    std::array<float, 3> low{1.0f, 1.0f, 1.0f};
    std::array<float, 3> high{0.0f, 0.0f, 0.0f};

    bool IsEmpty() const { return !(low[0] <= high[0] && low[1] <= high[1] && low[2] <= high[2]); }

    // Grows to take in `other`.
    void Join(const AxisBox& other) {
        if (other.IsEmpty()) {
            return;
        }
        if (IsEmpty()) {
            *this = other;
            return;
        }
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], other.low[axis]);
            high[axis] = std::max(high[axis], other.high[axis]);
        }
    }

    bool operator==(const AxisBox&) const = default;
};
