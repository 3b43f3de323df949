/*
 * Converts between field texts and floats with from_chars and to_chars, which ignore the locale.
 * Parse applies the strict character check first, so from_chars never sees a sign, an exponent or
 * a word such as "inf".
 */
#include "editor/core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace NumberText {

namespace {

constexpr int significantDigits = 6;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool PassesCheck(std::string_view text) {
    const auto digits = std::count_if(text.begin(), text.end(), IsDigit);
    const auto periods = std::count(text.begin(), text.end(), '.');
    // Digits and periods together must make up the whole length, which rules out any other
    // character.
    return digits > 0 && periods <= 1 && static_cast<std::size_t>(digits + periods) == text.size();
}

// Only a value below one can underflow, and only a value of one or more can overflow.
bool IntegerPartIsZero(std::string_view text) {
    // Without a period the whole text is the integer part; for ".5" it is empty and counts as
    // zero.
    const std::string_view integer = text.substr(0, text.find('.'));
    return std::all_of(integer.begin(), integer.end(), [](char c) { return c == '0'; });
}

}  // namespace

bool IsDecimal(std::string_view text) {
    return PassesCheck(text);
}

std::optional<float> Parse(std::string_view text) {
    if (!PassesCheck(text)) {
        return std::nullopt;
    }
    float value = 0.0f;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // from_chars reports too large and too small alike, so the integer part decides: a tiny
    // fraction becomes 0, a huge number is refused below.
    if (error == std::errc::result_out_of_range && IntegerPartIsZero(text)) {
        return 0.0f;
    }
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string Format(float value) {
    // Longest general form of a float with six digits: "-1.23457e-38".
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                            std::chars_format::general, significantDigits);
    return std::string(buffer, error == std::errc() ? end : buffer);
}

}  // namespace NumberText
