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

    // A read that finds no number stores 0, one that finds too large a number the largest float
    // of its sign; at the end of the line the target is left alone.
    bool ReadFloat(float& value) {
        if (failed) {
            return false;
        }
        SkipSpace();
        if (rest.empty()) {
            failed = true;  // a stream at its end leaves the target alone
            return false;
        }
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
        if (const char* stop = ReadShortDecimal(begin, digits, end, value); stop != nullptr) {
            rest.remove_prefix(static_cast<std::size_t>(stop - begin));
            return true;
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
        if (rest.empty()) {
            failed = true;
            return false;
        }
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

    // Most coordinates in model files are short decimals such as "-12.345678". With at most
    // 2^24 as the digits' value and at most 10 decimals, both the digits and the power of ten
    // are exact floats, so one correctly rounded division gives exactly the float the full
    // conversion would. Returns where the number stops, or null for every other form.
    static const char* ReadShortDecimal(const char* begin, const char* digits, const char* end,
                                        float& value) {
        constexpr std::uint32_t largestExactMantissa = 1u << 24;
        constexpr int largestExactDecimals = 10;
        constexpr float powersOfTen[largestExactDecimals + 1] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                                 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
        std::uint64_t mantissa = 0;
        int digitCount = 0;
        int decimals = 0;
        const char* p = digits;
        for (; p != end && IsDigit(*p); ++p, ++digitCount) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            if (digitCount > 9) {
                return nullptr;
            }
        }
        if (p != end && *p == '.') {
            for (++p; p != end && IsDigit(*p); ++p, ++digitCount, ++decimals) {
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
                if (digitCount > 9) {
                    return nullptr;
                }
            }
        }
        const bool hasExponent = p != end && (*p == 'e' || *p == 'E');
        if (digitCount == 0 || hasExponent || mantissa > largestExactMantissa ||
            decimals > largestExactDecimals) {
            return nullptr;
        }
        const float magnitude = static_cast<float>(mantissa) / powersOfTen[decimals];
        value = (*begin == '-') ? -magnitude : magnitude;
        return p;
    }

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
