#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

// Reads the words and numbers of one line the way a string stream in the classic locale would:
// words are separated by white space, and numbers are read one after another from where the
// previous one stopped. Once a number cannot be read, every later number of the line fails too
// and leaves its target untouched, as a failed stream does.
class LineScanner {
public:
    explicit LineScanner(std::string_view line) : rest(line) {}

    static bool IsSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    // The next white-space separated word; empty at the end of the line.
    std::string_view NextWord() {
        SkipSpace();
        std::size_t length = 0;
        while (length < rest.size() && !IsSpace(rest[length])) {
            ++length;
        }
        const std::string_view word = rest.substr(0, length);
        rest.remove_prefix(length);
        return word;
    }

    // What follows the last word read, without its first character (the separating blank),
    // taken verbatim: blanks inside and at the end stay.
    std::string_view RestWithoutSeparator() const { return rest.empty() ? rest : rest.substr(1); }

    // A failed read stores 0, or the largest float of the sign when the value is too large.
    bool ReadFloat(float& value) {
        if (failed) {
            return false;
        }
        SkipSpace();
        const char* begin = rest.data();
        const char* end = begin + rest.size();
        const char* digits = begin;
        if (digits != end && (*digits == '+' || *digits == '-')) {
            ++digits;
        }
        // Streams read neither "inf" nor "nan", which the conversion below would accept.
        if (digits == end || !(IsDigit(*digits) || *digits == '.')) {
            return Fail(value);
        }
        const char* numberStart = (*begin == '+') ? digits : begin;
        const auto [stop, error] = std::from_chars(numberStart, end, value);
        if (error == std::errc::invalid_argument) {
            return Fail(value);
        }
        rest.remove_prefix(static_cast<std::size_t>(stop - begin));
        if (error == std::errc::result_out_of_range) {
            return ReadOutOfRange(std::string(numberStart, stop), value);
        }
        return true;
    }

    // Reads a decimal integer; a value beyond 32 bits is clamped to the representable range
    // one short of the minimum, so that subtracting 1 from it cannot overflow.
    bool ReadInt(std::int32_t& value) {
        if (failed) {
            return false;
        }
        SkipSpace();
        std::string_view number = rest;
        const bool negative = !number.empty() && number[0] == '-';
        if (!number.empty() && (number[0] == '-' || number[0] == '+')) {
            number.remove_prefix(1);
        }
        if (number.empty() || !IsDigit(number[0])) {
            value = 0;
            failed = true;
            return false;
        }
        std::int64_t magnitude = 0;
        std::size_t length = 0;
        for (; length < number.size() && IsDigit(number[length]); ++length) {
            if (magnitude <= std::numeric_limits<std::int32_t>::max()) {
                magnitude = magnitude * 10 + (number[length] - '0');
            }
        }
        rest.remove_prefix(static_cast<std::size_t>(number.data() - rest.data()) + length);
        constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
        if (magnitude > largest) {
            magnitude = largest;
        }
        value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
        return true;
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    bool Fail(float& value) {
        value = 0.0f;
        failed = true;
        return false;
    }

    // The rare path: a tiny value is kept as the nearest float, a huge one becomes the largest
    // float of its sign and fails the read.
    bool ReadOutOfRange(const std::string& number, float& value) {
        const float converted = std::strtof(number.c_str(), nullptr);
        if (std::abs(converted) != std::numeric_limits<float>::infinity()) {
            value = converted;
            return true;
        }
        value =
            converted > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
        failed = true;
        return false;
    }

    void SkipSpace() {
        std::size_t skipped = 0;
        while (skipped < rest.size() && IsSpace(rest[skipped])) {
            ++skipped;
        }
        rest.remove_prefix(skipped);
    }

    std::string_view rest;
    bool failed = false;
};
