/*
 * Reads a camera path from its text form and writes it back. Parse takes the header, then one key
 * per line from a PathReader, and holds each key against those already accepted before it is kept.
 * Text runs the other way, the header followed by KeyLine for each key, so KeyLine and ReadKey
 * must agree on the order of the words. Symbol names are escaped on the way out and restored on
 * the way in, which keeps a blank inside a name from splitting it into two words.
 */
#include "exploration/PathFile.h"

#include "exploration/FlightFile.h"
#include "exploration/detail/TextLineReader.h"
#include "foundation/Exceptions.h"
#include "foundation/SafeFileWriter.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <istream>
#include <limits>
#include <string_view>
#include <type_traits>

namespace {

constexpr std::string_view NoProduction = "-";
constexpr std::string_view Mirrored = "mirrored";
// Far more than any world holds; a number beyond it is damage, not a production or child.
constexpr std::int32_t LargestIndex = 1 << 24;
// A quaternion must be longer than this, since normalising divides by its length.
constexpr double ShortestTurn = 1e-6;

// The parameter is unsigned so that bytes from 0x80 up, as in UTF-8 names, compare as large values
// and stay unescaped. "%" is escaped itself, so that ReadName can take each "%" as the start of an
// escape.
bool Escaped(unsigned char c) {
    return c <= ' ' || c == '%' || c == 0x7f;
}

// Writes an escaped byte as "%" and two digits, the high four bits first: a blank, 0x20, gives
// Hex[2] and Hex[0], so "A b" becomes "A%20b".
std::string EscapeName(const std::string& name) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (Escaped(byte)) {
            text += '%';
            text += Hex[byte >> 4];
            text += Hex[byte & 0xf];
        } else {
            text += c;
        }
    }
    return text;
}

// Reads the path line by line, each with its number, and turns faults into exceptions that
// name the file and the line.
class PathReader : public TextLineReader<PathFile::ParseException> {
public:
    using TextLineReader::TextLineReader;

    // Undoes EscapeName. Digits may be of either case, and a sign is refused because the value is
    // unsigned.
    std::string ReadName(std::string_view text) const {
        std::string name;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '%') {
                name += text[i];
                continue;
            }
            unsigned value = 0;
            const char* first = text.data() + i + 1;
            // Near the end of the text fewer than two characters may be left. The length test
            // below then catches "%4" at the end, and the pointer test catches "%4g", where
            // parsing stops early.
            const char* last = first + std::min<std::size_t>(2, text.size() - i - 1);
            const auto result = std::from_chars(first, last, value, 16);
            if (last - first != 2 || result.ptr != last) {
                Fail("the symbol name '" + std::string(text) +
                     "' has a \"%\" not followed by two hexadecimal digits");
            }
            name += static_cast<char>(value);
            // Steps over the two digits; the loop's own increment steps over the "%".
            i += 2;
        }
        return name;
    }

    // Words 0 to 10 have fixed places: "key", the time, "at", three coordinates, "turn" and four
    // components. Word 11 is either "mirrored" or "in", which shifts what follows by one or not at
    // all.
    PathFile::Key ReadKey() {
        const std::vector<std::string_view> words = Words();
        const std::size_t mirrored = words.size() > 11 && words[11] == Mirrored ? 1 : 0;
        const std::size_t in = 11 + mirrored;
        // Counts the words after "in". Each step down takes three and the last node two, so 2, 5
        // and 8 are valid counts: "Cube 0 8 Orb 0 2 Pyramid 0" has 8, and (8 - 2) % 3 is 0. The
        // size is tested first below, so that the fixed places are not read beyond a short line.
        const std::size_t steps = words.size() > in ? words.size() - in - 1 : 0;
        if (words.size() <= in || words[0] != "key" || words[2] != "at" || words[6] != "turn" ||
            words[in] != "in" || steps < 2 || (steps - 2) % 3 != 0) {
            Fail(
                "expected \"key\", a time, \"at\" and a position x y z, \"turn\" and a quaternion "
                "w x y z, then \"in\" and the node (name, production and child for each step "
                "down, the node's own name and production), found '" +
                Line() + "'");
        }
        PathFile::Key key;
        key.line = LineNumber();
        key.time = ReadNumber<double>("time", words[1], 0.0, PathFile::LongestTime);
        constexpr double far = PathFile::FarthestPosition;
        for (int i = 0; i < 3; ++i) {
            key.position[i] = ReadNumber<double>("position", words[3 + i], -far, far);
        }
        double length = 0.0;
        for (int i = 0; i < 4; ++i) {
            key.turn[i] = ReadNumber<double>("quaternion component", words[7 + i], -1.0, 1.0);
            length += key.turn[i] * key.turn[i];
        }
        length = std::sqrt(length);
        // Negated so that a NaN length would be refused too.
        if (!(length > ShortestTurn)) {
            Fail("the quaternion is zero: it gives no orientation");
        }
        // Keys edited by hand need not be exactly of unit length: "1 1 0 0" becomes about 0.7071
        // 0.7071 0 0.
        for (double& c : key.turn) {
            c /= length;
        }
        key.mirrored = mirrored != 0;
        for (std::size_t w = in + 1; w < words.size(); w += 3) {
            PathFile::Step step;
            step.symbol = ReadName(words[w]);
            // With "-" the step keeps its default production of -1.
            if (words[w + 1] != NoProduction) {
                step.production =
                    ReadNumber<std::int32_t>("production", words[w + 1], 0, LargestIndex);
            }
            // Only the last step lacks a third word, and its child stays -1. A child is numbered
            // within a production, so a step without one cannot lead further down.
            if (w + 2 < words.size()) {
                if (step.production < 0) {
                    Fail("the path goes on below '" + step.symbol +
                         "', which is given no production (\"-\")");
                }
                step.child = ReadNumber<std::int32_t>("child", words[w + 2], 0, LargestIndex);
            }
            key.steps.push_back(std::move(step));
        }
        return key;
    }
};

}  // namespace

PathFile::ParseException::ParseException(const std::string& name, int line,
                                         const std::string& problem)
    : LineException(line, "Path file '" + name + "', line " + NumberText(line) + ": " + problem) {}

// Keys are kept in file order. When no line follows the header, the path comes back without keys.
PathFile PathFile::Parse(std::istream& in, const std::string& name) {
    PathReader reader(in, name);
    const WorldHeader header = reader.ReadHeader(VersionLine, "a path", "a camera path");
    PathFile path;
    path.seed = header.seed;
    path.worldName = header.worldName;
    path.worldDigest = header.worldDigest;
    while (reader.NextLine()) {
        Key key = reader.ReadKey();
        if (!path.keys.empty()) {
            const Key& first = path.keys.front();
            // Equal times are refused as well, because PathSpline divides by the time between
            // neighbouring keys.
            if (!(key.time > path.keys.back().time)) {
                reader.Fail("the key's time " + NumberText(key.time) +
                            " is not later than the time of the key before, " +
                            NumberText(path.keys.back().time));
            }
            // Only symbol and production are compared: the child may differ, as keys may go down
            // different branches. ReadKey gives each key at least one step, so front() is valid.
            if (key.steps.front().symbol != first.steps.front().symbol ||
                key.steps.front().production != first.steps.front().production) {
                reader.Fail("the key does not start from the top node of the first key ('" +
                            first.steps.front().symbol + "' " +
                            NumberText(first.steps.front().production) + ")");
            }
        }
        path.keys.push_back(std::move(key));
    }
    return path;
}

// Opened as binary so that the parser sees the line breaks as they are in the file. The path
// serves as the name in error messages.
PathFile PathFile::Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw GeneralException("Cannot open the path file '" + path.string() + "'");
    }
    return Parse(file, path.string());
}

// Writes the words in the order ReadKey expects. Only the last step may have a negative child: its
// word is left out, and in the middle of the path that would shift the words after it.
std::string PathFile::KeyLine(const Key& key) {
    std::string text = "key ";
    auto word = [&text](std::string_view value) {
        text += ' ';
        text += value;
    };
    text += NumberText(key.time);
    word("at");
    for (const double c : key.position) {
        word(NumberText(c));
    }
    word("turn");
    for (const double c : key.turn) {
        word(NumberText(c));
    }
    if (key.mirrored) {
        word(Mirrored);
    }
    word("in");
    for (const Step& step : key.steps) {
        word(EscapeName(step.symbol));
        word(step.production < 0 ? std::string(NoProduction) : NumberText(step.production));
        if (step.child >= 0) {
            word(NumberText(step.child));
        }
    }
    text += '\n';
    return text;
}

std::string PathFile::Text() const {
    std::string text = FlightFile::HeaderText(seed, worldName, worldDigest);
    // The header comes with the flight file's version line in front; exactly that many characters
    // give way to this format's own line, whatever its length.
    text.replace(0, std::string_view(FlightFile::VersionLine).size(), VersionLine);
    for (const Key& key : keys) {
        text += KeyLine(key);
    }
    return text;
}

void PathFile::Write(const std::filesystem::path& path) const {
    SafeFileWriter::Write(path, Text());
}

// The digest alone decides. The names appear only in the message, so a renamed world file still
// matches.
void PathFile::CheckWorld(const std::string& worldPath, std::uint64_t digest) const {
    if (digest != worldDigest) {
        throw GeneralException("This path was made on another world: '" + worldName +
                               "' with digest " + FlightFile::DigestText(worldDigest) + ", but '" +
                               worldPath + "' has digest " + FlightFile::DigestText(digest));
    }
}
