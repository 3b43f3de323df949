#pragma once

#include <charconv>
#include <string>

// The shortest text that reads back as exactly `value`, the same under every locale: world
// files and the tools' listings write numbers through it so that what they write reads back
// bit for bit and a file written twice comes out byte for byte the same.
inline std::string FloatText(float value) {
    // A sign, nine significant digits, a point and an exponent fit with room to spare.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}
