#pragma once

#include "math/Float4.h"
#include "math/Matrix.h"

#include <bit>
#include <cstdint>

// A box along the eye's axes, by its centre and half sides (x, y and z lanes; w unused).
struct EyeBox {
    Float4 centre;
    Float4 half;
};

// The box along the eye's axes around a box of model coordinates (its middle and half sides)
// seen through `modelView`: the centre moved by the matrix, the half sides by its absolute
// values.
inline EyeBox ToEye(const Matrix4& modelView, Float4 middle, Float4 half) {
    constexpr std::int32_t allButSign = 0x7fffffff;
    const auto abs = [](Float4 v) {
        return std::bit_cast<Float4>(std::bit_cast<Mask4>(v) &
                                     Mask4{allButSign, allButSign, allButSign, allButSign});
    };
    const Float4 c0 = ColumnOf(modelView, 0), c1 = ColumnOf(modelView, 1);
    const Float4 c2 = ColumnOf(modelView, 2);
    return EyeBox{
        ColumnOf(modelView, 3) + c0 * LaneOf<0>(middle) + c1 * LaneOf<1>(middle) +
            c2 * LaneOf<2>(middle),
        abs(c0) * LaneOf<0>(half) + abs(c1) * LaneOf<1>(half) + abs(c2) * LaneOf<2>(half)};
}
