#include "editor/core/NumberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <optional>
#include <string>

namespace {

TEST(NumberTextTest, CheckAcceptsDecimalDigitsWithOnePeriodAndRefusesEverythingElse) {
    const struct {
        std::string text;
        std::optional<float> value;
    } cases[] = {
        {"1", 1.0f},
        {"3.", 3.0f},
        {".5", 0.5f},
        {"03.5", 3.5f},
        {"0", 0.0f},
        {"0.02", 0.02f},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1e3", std::nullopt},
        {"1.2.3", std::nullopt},
        {".", std::nullopt},
        {"0x1", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1,5", std::nullopt},
        // Too large for a float: it would read as infinity and be stored and saved.
        {std::string(400, '9'), std::nullopt},
        {std::string(400, '9') + ".", std::nullopt},
        {"340282366920938463463374607431768211456", std::nullopt},
        // Long digit strings that are still ordinary numbers.
        {std::string(44, '0') + "1", 1.0f},
        {"0.5" + std::string(60, '0') + "1", 0.5f},
        // The largest float is still a number.
        {"340282346638528859811704183484516925440", FLT_MAX},
        // Too small for a float: reads as zero, which is a threshold like any other.
        {"." + std::string(400, '0') + "1", 0.0f},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(NumberText::Parse(text), value) << '"' << text << '"';
    }
}

// A value of 1000000 or more, or a very small one, comes out with an exponent, as 1234567 does in
// "1.23457e+06". The parser refuses such text, just as it refuses "1e3" above.
TEST(NumberTextTest, FormatUsesSixSignificantDigitsWithoutTrailingZeros) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.02f, "0.02"},   {1.0f, "1"},           {0.1234567f, "0.123457"},    {0.5f, "0.5"},
        {0.0f, "0"},       {100000.0f, "100000"}, {1234567.0f, "1.23457e+06"}, {0.00001f, "1e-05"},
        {-0.25f, "-0.25"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(NumberText::Format(value), text) << value;
    }
}

TEST(NumberTextTest, FormattedValuesReadBackAsTheSameFloat) {
    // These values need at most six digits and no exponent, so nothing is lost on the way.
    // 0.1234567f would not do here, as it comes back as 0.123457.
    for (const float value : {0.02f, 0.5f, 1.0f, 0.125f, 42.0f}) {
        EXPECT_EQ(NumberText::Parse(NumberText::Format(value)), value);
    }
}

}  // namespace
