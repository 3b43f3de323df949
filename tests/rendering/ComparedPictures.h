#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// A width x height picture of the current framebuffer as RGB bytes, bottom row first.
using Picture = std::vector<std::uint8_t>;

inline Picture ReadPicture(int width, int height) {
    Picture pixels(static_cast<std::size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Pixels with a channel more than two apart: closer than that is rounding.
inline std::size_t DifferingPixels(const Picture& a, const Picture& b) {
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); i += 3) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            if (std::abs(int{a[i + channel]} - int{b[i + channel]}) > 2) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}
