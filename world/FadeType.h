#pragma once

#include <cstdint>

// How a production's replacement of its left-hand symbol fades; stored as a 32-bit integer in
// world files, so the values are fixed.
enum FadeType : std::int32_t {
    FadeIn = 0,
    FadeOut = 1,
    NoFade = 2,
    FadeInAndOut = 3,
};
