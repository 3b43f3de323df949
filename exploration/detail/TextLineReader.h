#pragma once

#include <charconv>
#include <istream>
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
