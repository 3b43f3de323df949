/*
 * Turns a flight into lines of text and such text back into a flight. Reading loads the whole file
 * under a size limit, then takes the header and one step per line until the lines end; the first
 * fault stops it with an exception, so no partly read flight comes back. Writing hands out the
 * header and the frame lines as separate strings for the caller to store in that order. Both
 * directions share the key letters and the field order, so a change on one side needs the same
 * change on the other.
 */
#include "exploration/FlightFile.h"

#include "exploration/detail/TextLineReader.h"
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

constexpr std::string_view NoKeys = "-";
// The position of a letter here is the index into the flag arrays of ReadKeys and FrameLine, so
// all three must keep the same order.
constexpr std::string_view KeyLetters = "WSAD";

// Reads the flight line by line, each with its number, and turns faults into exceptions
// that name the file and the line.
class FlightReader : public TextLineReader<FlightFile::ParseException> {
public:
    using TextLineReader::TextLineReader;

    FrameInput ReadKeys(std::string_view text) const {
        FrameInput input;
        if (text == NoKeys) {
            return input;
        }
        bool* flags[] = {&input.forward, &input.backward, &input.left, &input.right};
        // For "WD" the positions are 0 and 3, which sets forward and right. A second W finds its
        // flag already set and fails, as does a "-" mixed in with letters.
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
        const std::vector<std::string_view> words = Words();
        if (words.size() != 7 || words[0] != "frame") {
            Fail(
                "expected \"frame\" and six values (time step, keys, mouse x and y, width and "
                "height), found '" +
                Line() + "'");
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
};

// Keeps a name on its one header line: a line break or other control character becomes '?'. The
// cast stops bytes above 127 from counting as negative, and so as control characters, where char
// is signed.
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
    : LineException(line, "Flight file '" + name + "', line " + NumberText(line) + ": " + problem) {
}

FlightFile FlightFile::Parse(std::istream& in, const std::string& name) {
    FlightReader reader(in, name);
    const WorldHeader header = reader.ReadHeader(VersionLine, "a flight", "a flight");
    FlightFile flight;
    flight.seed = header.seed;
    flight.worldName = header.worldName;
    flight.worldDigest = header.worldDigest;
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
    // Only the digests are compared; the names just serve the message, so a renamed copy of the
    // same world passes.
    if (digest != worldDigest) {
        throw GeneralException("This flight was recorded on another world: '" + worldName +
                               "' with digest " + DigestText(worldDigest) + ", but '" + worldPath +
                               "' has digest " + DigestText(digest));
    }
}

std::string FlightFile::HeaderText(unsigned seed, const std::string& worldName,
                                   std::uint64_t worldDigest) {
    return std::string(VersionLine) + "\nseed " + NumberText(seed) + "\nworld " +
           Printable(worldName) + "\ndigest " + DigestText(worldDigest) + "\n";
}

std::string FlightFile::FrameLine(const FrameStep& step) {
    std::string keys;
    const bool held[] = {step.input.forward, step.input.backward, step.input.left,
                         step.input.right};
    // The letters come out in KeyLetters order, so forward and right held give "WD".
    for (std::size_t key = 0; key < KeyLetters.size(); ++key) {
        if (held[key]) {
            keys += KeyLetters[key];
        }
    }
    if (keys.empty()) {
        keys.append(NoKeys);
    }
    return "frame " + NumberText(step.dt) + " " + keys + " " + NumberText(step.input.mouseX) + " " +
           NumberText(step.input.mouseY) + " " + NumberText(step.width) + " " +
           NumberText(step.height) + "\n";
}

std::string FlightFile::DigestText(std::uint64_t digest) {
    char text[WorldHeader::digestDigits + 1];
    // to_chars writes neither leading zeros nor a terminator, so the text ends at written.ptr and
    // is padded in front: a digest of 255 becomes "ff" behind zeros up to digestDigits.
    const auto written = std::to_chars(text, text + WorldHeader::digestDigits, digest, 16);
    const std::string digits(text, written.ptr);
    return std::string(WorldHeader::digestDigits - digits.size(), '0') + digits;
}
