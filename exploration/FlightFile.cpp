#include "exploration/FlightFile.h"

#include "foundation/Exceptions.h"
#include "foundation/RegularFile.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <limits>
#include <sstream>
#include <string_view>
#include <type_traits>

namespace {

constexpr int DigestDigits = 16;
constexpr std::string_view NoKeys = "-";
constexpr std::string_view KeyLetters = "WSAD";

template <class Number>
std::string Text(Number value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start < line.size()) {
        if (line[start] == ' ' || line[start] == '\t') {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
            ++end;
        }
        words.push_back(line.substr(start, end - start));
        start = end;
    }
    return words;
}

// Reads the flight line by line, each with its number, and turns faults into exceptions
// that name the file and the line.
class FlightReader {
public:
    FlightReader(std::istream& in, const std::string& name) : in(in), name(name) {}

    [[noreturn]] void Fail(const std::string& problem) const {
        throw FlightFile::ParseException(name, lineNumber, problem);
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
                 Text(smallest) + " to " + Text(largest));
        }
        return value;
    }

    FrameInput ReadKeys(std::string_view text) const {
        FrameInput input;
        if (text == NoKeys) {
            return input;
        }
        bool* flags[] = {&input.forward, &input.backward, &input.left, &input.right};
        for (const char letter : text) {
            const std::size_t key = KeyLetters.find(letter);
            if (key == std::string_view::npos || *flags[key]) {
                Fail("the keys '" + std::string(text) + "' are not \"-\" or some of W, S, A, D " +
                     "each at most once");
            }
            *flags[key] = true;
        }
        return input;
    }

    FrameStep ReadFrame() {
        const std::vector<std::string_view> words = Words(line);
        if (words.size() != 7 || words[0] != "frame") {
            Fail(
                "expected \"frame\" and six values (time step, keys, mouse x and y, width and "
                "height), found '" +
                line + "'");
        }
        FrameStep step;
        step.dt = ReadNumber<float>("time step", words[1], 0.0f, FlightFile::LongestStep);
        step.input = ReadKeys(words[2]);
        constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
        constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
        step.input.mouseX = ReadNumber<std::int32_t>("mouse movement", words[3], least, most);
        step.input.mouseY = ReadNumber<std::int32_t>("mouse movement", words[4], least, most);
        step.width = ReadNumber<std::int32_t>("width", words[5], 1, FlightFile::LargestSide);
        step.height = ReadNumber<std::int32_t>("height", words[6], 1, FlightFile::LargestSide);
        return step;
    }

    const std::string& Line() const { return line; }

private:
    std::istream& in;
    const std::string& name;
    std::string line;
    int lineNumber = 0;
};

std::string Printable(const std::string& text) {
    std::string printable = text;
    for (char& c : printable) {
        if (static_cast<unsigned char>(c) < ' ') {
            c = '?';
        }
    }
    return printable;
}

}  // namespace

FlightFile::ParseException::ParseException(const std::string& name, int line,
                                           const std::string& problem)
    : line(line), message("Flight file '" + name + "', line " + Text(line) + ": " + problem) {}

FlightFile FlightFile::Parse(std::istream& in, const std::string& name) {
    FlightReader reader(in, name);
    if (!reader.NextLine()) {
        reader.Fail("the file is empty; a flight starts with the line \"" +
                    std::string(VersionLine) + "\"");
    }
    if (reader.Line() != VersionLine) {
        reader.Fail("expected \"" + std::string(VersionLine) + "\", found '" + reader.Line() +
                    "' (not a flight, or one of a version this program does not read)");
    }
    FlightFile flight;
    flight.seed = reader.ReadNumber<unsigned>("seed", reader.Field("seed"), 0u,
                                              std::numeric_limits<unsigned>::max());
    flight.worldName = std::string(reader.Field("world"));
    const std::string_view digest = reader.Field("digest");
    if (digest.size() != DigestDigits) {
        reader.Fail("the digest '" + std::string(digest) + "' is not 16 hexadecimal digits");
    }
    flight.worldDigest = reader.ReadNumber<std::uint64_t>(
        "digest", digest, 0, std::numeric_limits<std::uint64_t>::max(), 16);
    while (reader.NextLine()) {
        flight.frames.push_back(reader.ReadFrame());
    }
    return flight;
}

FlightFile FlightFile::Read(const std::filesystem::path& path) {
    std::string text;
    try {
        text = RegularFile::Read(path, LargestFile, "flight file");
    } catch (const RegularFile::OpenException& error) {
        throw GeneralException(error.Message());
    }
    std::istringstream file(std::move(text));
    return Parse(file, path.string());
}

void FlightFile::CheckWorld(const std::string& worldPath, std::uint64_t digest) const {
    if (digest != worldDigest) {
        throw GeneralException("This flight was recorded on another world: '" + worldName +
                               "' with digest " + DigestText(worldDigest) + ", but '" + worldPath +
                               "' has digest " + DigestText(digest));
    }
}

std::string FlightFile::HeaderText(unsigned seed, const std::string& worldName,
                                   std::uint64_t worldDigest) {
    return std::string(VersionLine) + "\nseed " + Text(seed) + "\nworld " + Printable(worldName) +
           "\ndigest " + DigestText(worldDigest) + "\n";
}

std::string FlightFile::FrameLine(const FrameStep& step) {
    std::string keys;
    const bool held[] = {step.input.forward, step.input.backward, step.input.left,
                         step.input.right};
    for (std::size_t key = 0; key < KeyLetters.size(); ++key) {
        if (held[key]) {
            keys += KeyLetters[key];
        }
    }
    if (keys.empty()) {
        keys.append(NoKeys);
    }
    return "frame " + Text(step.dt) + " " + keys + " " + Text(step.input.mouseX) + " " +
           Text(step.input.mouseY) + " " + Text(step.width) + " " + Text(step.height) + "\n";
}

std::string FlightFile::DigestText(std::uint64_t digest) {
    char text[DigestDigits + 1];
    const auto written = std::to_chars(text, text + DigestDigits, digest, 16);
    const std::string digits(text, written.ptr);
    return std::string(DigestDigits - digits.size(), '0') + digits;
}
