#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The explorer's command line: the world file, and the options users of such a tool expect.
// Arguments after the world file that are not options are ignored.
struct ExplorerOptions {
    std::string worldPath;
    // Seeds the production choices; without it they follow the never-seeded sequence.
    std::optional<unsigned> seed;
    // Batch mode: end after this many frames.
    std::optional<std::uint64_t> frames;
    // Batch mode: write the last frame there as PNG.
    std::string screenshotPath;
    // Batch mode: write what the last frame shows there, as glTF or OBJ by its extension.
    std::string exportPath;
    // Write the flight to this file as it is flown.
    std::string recordPath;
    // Fly the flight in this file again, then quit.
    std::string replayPath;
    // With a replay: write every frame there as frame-000001.png and so on.
    std::string framesFolder;
    // With frames written: draw them off-screen at this size instead of in the window.
    std::optional<std::pair<int, int>> frameSize;
    // Do not follow saved changes to the world and its models. A recorded or replayed flight
    // never follows them, so that it replays exactly.
    bool noWatch = false;
    // Draw every item of every frame, also what is certainly hidden: the pictures are the
    // same, only slower; for comparing.
    bool noOcclusion = false;
    bool help = false;

    // Whether the world is reloaded as its files are saved.
    // Draws a number of frames, or a flight, and ends by itself.
    bool IsBatch() const { return frames.has_value() || !replayPath.empty(); }
    bool Watches() const { return !noWatch && recordPath.empty() && replayPath.empty(); }

    // Throws GeneralException with a message that names the faulty argument.
    static ExplorerOptions Parse(const std::vector<std::string>& arguments);
    static std::string HelpText();
};
