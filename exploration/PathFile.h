#pragma once

#include "foundation/Exceptions.h"
#include "math/AffineMap.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

// A camera path's keys, kept as plain text that a person can read and edit: a version line,
// the seed of the production choices, the world's file name and digest, then one line per key:
//
//     Tessary path 1
//     seed 1
//     world self-similar.tsy
//     digest 8c1f0e9a3d2b4c5e
//     key 3 at 0.5 0.25 0.75 turn 1 0 0 0 in Cube 0 8 Orb 0 2 Pyramid 0
//
// A key holds its time in seconds, the camera's position in the unit cube of the node it is
// in and its orientation there as a unit quaternion w x y z (followed by "mirrored" where that
// node's frame is a mirror image of the camera's), then the node: the path down to it from the
// top node every key of the file shares, a symbol name, the number of its production among the
// symbol's own ("-" for a symbol without any) and the child of that production the path goes on
// into, ending with the node's own symbol and production. Names are written with "%20" for a
// blank, "%25" for "%" and "%XX" for other control characters.
struct PathFile {
    static constexpr const char* VersionLine = "Tessary path 1";
    // Beyond these a number is taken for damage.
    static constexpr double LongestTime = 1e7;
    static constexpr double FarthestPosition = 1e3;

    // Bad content: says which file and which line, and what is wrong there.
    class ParseException : public LineException {
    public:
        ParseException(const std::string& name, int line, const std::string& problem);
    };

    struct Step {
        std::string symbol;
        // -1 for a symbol without productions.
        std::int32_t production = -1;
        // -1 at the key's own node.
        std::int32_t child = -1;

        bool operator==(const Step&) const = default;
    };

    struct Key {
        double time = 0.0;
        Vector3d position{0.5, 0.5, 0.5};
        // w, x, y, z; unit length.
        std::array<double, 4> turn{1, 0, 0, 0};
        bool mirrored = false;
        std::vector<Step> steps;
        // The line it was read from; 0 for a key not read from a file.
        int line = 0;

        bool operator==(const Key& other) const {
            return time == other.time && position == other.position && turn == other.turn &&
                   mirrored == other.mirrored && steps == other.steps;
        }
    };

    unsigned seed = 1;
    std::string worldName;
    std::uint64_t worldDigest = 0;
    std::vector<Key> keys;

    // Throws ParseException naming `name` and the line at the first fault: a line that cannot
    // be read, a key not later than the one before, or one that does not start from the same
    // top node as the first. A file that ends inside a line (without its line break) is
    // refused: it was cut short.
    static PathFile Parse(std::istream& in, const std::string& name);
    // Throws GeneralException when the file cannot be opened.
    static PathFile Read(const std::filesystem::path& path);

    std::string Text() const;
    // Replaces the file at `path` whole (SafeFileWriter); throws its WriteException.
    void Write(const std::filesystem::path& path) const;

    // Throws GeneralException when `digest` is not the digest of the world the path was made
    // on.
    void CheckWorld(const std::string& worldPath, std::uint64_t digest) const;

    static std::string KeyLine(const Key& key);
};
