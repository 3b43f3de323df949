#pragma once

#include <charconv>
#include <cstdint>
#include <istream>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The shortest text that reads back as `value`, in the C locale whatever the user's.
template <class Number>
std::string NumberText(Number value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// What a flight and a camera path say after their version line: the seed of the productions'
// random choice and the world they were made in, by its name and its digest.
struct WorldHeader {
    static constexpr std::size_t digestDigits = 16;

    unsigned seed = 1;
    std::string worldName;
    std::uint64_t worldDigest = 0;
};

// What the explorer's text files (flights, camera paths) are read with: lines counted from 1,
// each fault thrown as `Exception(name, line, problem)`, so that every message names the file
// and the line it is about.
template <class Exception>
class TextLineReader {
public:
    TextLineReader(std::istream& in, const std::string& name) : in(in), name(name) {}

    [[noreturn]] void Fail(const std::string& problem) const {
        throw Exception(name, lineNumber, problem);
    }

    // False at the end of the file. A last line without its line break was cut short.
    bool NextLine() {
        ++lineNumber;
        if (!std::getline(in, line)) {
            return false;
        }
        if (in.eof()) {
            Fail("the line is cut short: the file ends before its line break");
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return true;
    }

    // The version line and the header after it. `startsWith` and `kind` name such a file in the
    // messages ("a flight").
    WorldHeader ReadHeader(std::string_view versionLine, std::string_view startsWith,
                           std::string_view kind) {
        if (!NextLine()) {
            Fail("the file is empty; " + std::string(startsWith) + " starts with the line \"" +
                 std::string(versionLine) + "\"");
        }
        if (line != versionLine) {
            Fail("expected \"" + std::string(versionLine) + "\", found '" + line + "' (not " +
                 std::string(kind) + ", or one of a version this program does not read)");
        }
        WorldHeader header;
        header.seed =
            ReadNumber<unsigned>("seed", Field("seed"), 0u, std::numeric_limits<unsigned>::max());
        header.worldName = std::string(Field("world"));
        const std::string_view digest = Field("digest");
        if (digest.size() != WorldHeader::digestDigits) {
            Fail("the digest '" + std::string(digest) + "' is not 16 hexadecimal digits");
        }
        header.worldDigest = ReadNumber<std::uint64_t>(
            "digest", digest, 0, std::numeric_limits<std::uint64_t>::max(), 16);
        return header;
    }

    // The text after `keyword` on the next line, which must start with it.
    std::string_view Field(std::string_view keyword) {
        if (!NextLine()) {
            Fail("the file ends where its \"" + std::string(keyword) + "\" line belongs");
        }
        const std::string_view text = line;
        if (text.substr(0, keyword.size()) != keyword || text.size() <= keyword.size() + 1 ||
            text[keyword.size()] != ' ') {
            Fail("expected \"" + std::string(keyword) + "\" and a value, found '" + line + "'");
        }
        return text.substr(keyword.size() + 1);
    }

    // The whole of `text` as a number from `smallest` to `largest`; NaN is never in range.
    template <class Number>
    Number ReadNumber(std::string_view what, std::string_view text, Number smallest, Number largest,
                      int base = 10) const {
        Number value{};
        const char* end = text.data() + text.size();
        std::from_chars_result result;
        if constexpr (std::is_floating_point_v<Number>) {
            result = std::from_chars(text.data(), end, value);
        } else {
            result = std::from_chars(text.data(), end, value, base);
        }
        if (result.ec != std::errc() || result.ptr != end || !(value >= smallest) ||
            !(value <= largest)) {
            Fail("the " + std::string(what) + " '" + std::string(text) + "' is not a number from " +
                 NumberText(smallest) + " to " + NumberText(largest));
        }
        return value;
    }

    // The words of the current line, split at blanks and tabs.
    std::vector<std::string_view> Words() const {
        std::vector<std::string_view> words;
        const std::string_view text = line;
        std::size_t start = 0;
        while (start < text.size()) {
            if (text[start] == ' ' || text[start] == '\t') {
                ++start;
                continue;
            }
            std::size_t end = start;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t') {
                ++end;
            }
            words.push_back(text.substr(start, end - start));
            start = end;
        }
        return words;
    }

    const std::string& Line() const { return line; }
    int LineNumber() const { return lineNumber; }

private:
    std::istream& in;
    const std::string& name;
    int lineNumber = 0;
    std::string line;
};
