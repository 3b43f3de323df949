#include "foundation/FloatText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

struct FloatCase {
    float value;
    const char* text;
};

// Files written through FloatText are compared byte for byte, so the exact form matters as much
// as the value: fixed notation where it is shortest, exponents with a sign and two digits.
TEST(FloatTextTest, WritesTheShortestTextThatReadsBackExactly) {
    const FloatCase cases[] = {
        {0.1f, "0.1"},
        {1.0f, "1"},
        {100.0f, "100"},
        {-2.5f, "-2.5"},
        {0.02f, "0.02"},
        {1e-05f, "1e-05"},
        {1e+16f, "1e+16"},
        {16777216.0f, "16777216"},
        {123456792.0f, "123456792"},
        {-0.0f, "-0"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {-std::numeric_limits<float>::min(), "-1.1754944e-38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
    };
    for (const FloatCase& c : cases) {
        const std::string text = FloatText(c.value);
        EXPECT_EQ(text, c.text);
        float back = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(error, std::errc()) << text;
        EXPECT_EQ(end, text.data() + text.size()) << text;
        EXPECT_EQ(std::signbit(back), std::signbit(c.value)) << text;
        EXPECT_EQ(back, c.value) << text;
    }
}

}  // namespace
