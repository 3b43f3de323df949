#pragma once

#include "exploration/FrameStep.h"
#include "foundation/Exceptions.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

// A recorded flight, kept as plain text: a version line, the seed of the production choices,
// the world's file name and digest, then one line per frame with its step:
//
//     Tessary flight 1
//     seed 1
//     world self-similar.tsy
//     digest 8c1f0e9a3d2b4c5e
//     frame 0.016666668 WD 12 -3 1024 768
//
// A frame line holds the time step in seconds (shortest text that reads back as the same
// float), the movement keys held ("-" for none, else some of W, S, A and D), the mouse
// movement right and down in counts, and the drawable width and height in pixels.
struct FlightFile {
    static constexpr const char* VersionLine = "Tessary flight 1";
    // Time steps beyond a day are taken for damage, not for a machine that slept.
    static constexpr float LongestStep = 86400.0f;
    static constexpr std::int32_t LargestSide = 65535;

    // Bad content: says which file and which line, and what is wrong there.
    class ParseException : public LineException {
    public:
        ParseException(const std::string& name, int line, const std::string& problem);
    };

    // A flight line takes some 40 bytes: this is a day and more of flying at 60 frames a
    // second, and a larger file is refused before it is read.
    static constexpr std::int64_t LargestFile = std::int64_t{1} << 28;

    unsigned seed = 1;
    std::string worldName;
    std::uint64_t worldDigest = 0;
    std::vector<FrameStep> frames;

    // Throws ParseException naming `name` and the line at the first fault. A file that ends
    // inside a line (without its line break) is refused: it was cut short.
    static FlightFile Parse(std::istream& in, const std::string& name);
    // Throws GeneralException, with the reason, when the file cannot be opened, is not a
    // regular file or is larger than LargestFile.
    static FlightFile Read(const std::filesystem::path& path);

    // Throws GeneralException when `digest` is not the digest of the world this flight was
    // recorded on.
    void CheckWorld(const std::string& worldPath, std::uint64_t digest) const;

    static std::string HeaderText(unsigned seed, const std::string& worldName,
                                  std::uint64_t worldDigest);
    static std::string FrameLine(const FrameStep& step);
    static std::string DigestText(std::uint64_t digest);
};
