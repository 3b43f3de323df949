/*
 * Reads the same lines with LineScanner and with a string stream and demands the same values and
 * the same success or failure for each number. Fixed lines cover odd spellings, and random
 * decimals cover the ordinary ones in bulk. Integers and words are checked against written-out
 * results instead, since there the scanner has rules of its own.
 */
#include "models/detail/LineScanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

// The readers promise to read numbers exactly as a string stream in the classic locale would;
// the stream is the reference here.
namespace {

// Both vectors get one entry per attempt, failed ones included, so index i means the same attempt
// in both results.
struct StreamResult {
    std::vector<float> values;
    std::vector<bool> read;
};

StreamResult ReadWithStream(const std::string& line, int count) {
    std::istringstream in(line);
    StreamResult result;
    for (int i = 0; i < count; ++i) {
        // A marker no sample line contains: it survives only if the read leaves value alone. A
        // stream stores 0 when it meets text that is no number, but touches nothing once it has
        // already failed.
        float value = -7.0f;
        in >> value;
        result.read.push_back(!in.fail());
        result.values.push_back(value);
    }
    return result;
}

StreamResult ReadWithScanner(const std::string& line, int count) {
    LineScanner scanner(line);
    StreamResult result;
    for (int i = 0; i < count; ++i) {
        float value = -7.0f;
        // A stream stays failed after its first error, so to match it the scanner must also refuse
        // the later numbers: in "abc 1" the 1 is never read.
        result.read.push_back(scanner.ReadFloat(value));
        result.values.push_back(value);
    }
    return result;
}

void ExpectSameAsStream(const std::string& line, int count) {
    const StreamResult expected = ReadWithStream(line, count);
    const StreamResult actual = ReadWithScanner(line, count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(actual.read[i], expected.read[i]) << "'" << line << "' number " << i;
        // Compared bit for bit, so that -0 and 0 differ.
        EXPECT_EQ(std::memcmp(&actual.values[i], &expected.values[i], sizeof(float)), 0)
            << "'" << line << "' number " << i << ": " << actual.values[i] << " instead of "
            << expected.values[i];
    }
}

TEST(LineScannerTest, FloatsReadAsAStreamReadsThem) {
    const char* const lines[] = {
        "1 2 3",
        "  -0.5\t+2.25 .125",
        "-0 0.0 -0.000000",
        "12.345678 -3.1415927 16777216 16777217",
        "0.1 0.2 0.3 0.7 1.1",
        "123456789.123 1e10 2.5E-3 -4e+2",
        "1e39 5",
        "-1e39 5",
        "1e-50 2",
        "1.5abc 2",
        "1,5 2",
        "1.2.3",
        "abc 1",
        "- 1",
        "+ 1",
        ". 1",
        "inf 1",
        "nan 1",
        "0x10 1",
        "",
        "0.00000000001234567 99999999999999999999",
    };
    for (const char* line : lines) {
        // Four attempts go past the end of the shorter lines, so running out of text is compared
        // too.
        ExpectSameAsStream(line, 4);
    }
}

TEST(LineScannerTest, ShortDecimalsAgreeWithTheStreamOnRandomSamples) {
    // The fixed seed gives the same generator output on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    // Float holds every whole number up to 16777216 exactly, and likewise the powers of ten up to
    // the tenth, the largest number of decimals drawn below.
    std::uniform_int_distribution<int> digits(0, 16777216);
    std::uniform_int_distribution<int> decimals(0, 10);
    char text[64];
    for (int i = 0; i < 20000; ++i) {
        const int value = digits(random);
        const int places = decimals(random);
        const std::string all = std::to_string(value);
        // Zeros in front guarantee one digit before the point: 42 with 4 places becomes 00042 and
        // is printed as 0.0042.
        const std::string padded =
            std::string(places + 1 > static_cast<int>(all.size()) ? places + 1 - all.size() : 0,
                        '0') +
            all;
        std::snprintf(text, sizeof text, "%s%s.%s", (i % 2) ? "-" : "",
                      padded.substr(0, padded.size() - places).c_str(),
                      padded.substr(padded.size() - places).c_str());
        ExpectSameAsStream(text, 1);
    }
}

TEST(LineScannerTest, IntegersClampInsteadOfOverflowing) {
    // Reading stops at the first character that is no digit, so 7/8 gives 7. Clamping is
    // symmetric: the lowest result is -2147483647, not one less.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"42", 42},
        {"-17", -17},
        {"+5", 5},
        {"7/8", 7},
        {"2147483647", 2147483647},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647},
    };
    for (const auto& [text, expected] : cases) {
        std::int32_t value = 0;
        EXPECT_TRUE(LineScanner(text).ReadInt(value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    // Text that is no number stores 0, whereas a blank rest of the line, below, leaves the
    // variable as it was.
    for (const char* text : {"x", "-", "/3"}) {
        std::int32_t value = 9;
        EXPECT_FALSE(LineScanner(text).ReadInt(value)) << text;
        EXPECT_EQ(value, 0) << text;
    }
    std::int32_t untouched = 9;
    EXPECT_FALSE(LineScanner("  ").ReadInt(untouched));
    EXPECT_EQ(untouched, 9);
}

TEST(LineScannerTest, WordsAndTheRestOfTheLine) {
    LineScanner scanner("  usemtl\tname with  blanks  ");
    EXPECT_EQ(scanner.NextWord(), "usemtl");
    // Drops just the one tab and keeps later blanks. It does not move the scanner on, since the
    // next word is still "name".
    EXPECT_EQ(scanner.RestWithoutSeparator(), "name with  blanks  ");
    EXPECT_EQ(scanner.NextWord(), "name");
    EXPECT_EQ(scanner.NextWord(), "with");
    EXPECT_EQ(scanner.NextWord(), "blanks");
    EXPECT_EQ(scanner.NextWord(), "");
}

}  // namespace
