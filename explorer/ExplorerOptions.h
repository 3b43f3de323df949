#pragma once

#include "rendering/Look.h"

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
    // With exportPath a glTF file: each mesh's instances as one node of the instancing
    // extension.
    bool exportInstancing = false;
    // Write the flight to this file as it is flown.
    std::string recordPath;
    // Fly the flight in this file again, then quit.
    std::string replayPath;
    // With a replay: write every frame there as frame-000001.png and so on.
    std::string framesFolder;
    // The camera path flown: its keys are set in the window, or it is rendered with
    // --frames-out or --frames.
    std::string pathPath;
    // With a path rendered: frames per second of path time, and a file for the camera of
    // each frame.
    double fps = 60.0;
    bool fpsGiven = false;
    std::string cameraOut;
    // With frames written: draw them off-screen at this size instead of in the window.
    std::optional<std::pair<int, int>> frameSize;
    // With frames written or a video: only frames first to last of the flight, counted from 1,
    // each the same as in a run of the whole flight.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> range;
    // With frames written: leave the frames already in the folder, drawing only the others.
    // With a video: leave a video that is already there.
    bool skipExisting = false;
    // Encode the frames into this video file instead of writing pictures.
    std::string videoPath;
    // Do not follow saved changes to the world and its models. A recorded or replayed flight
    // never follows them, so that it replays exactly.
    bool noWatch = false;
    // Draw every item of every frame, also what is certainly hidden: the pictures are the
    // same, only slower; for comparing.
    bool noOcclusion = false;
    // Draw every mesh whole, also where a simplified version would do: for comparing.
    bool noSimplify = false;
    // Without a world: fly through the example world installed with the program, as the
    // menu entry asks.
    bool example = false;
    // How the pictures are drawn, in the window and in the files written.
    Look::Style look = Look::ExplorerDefault().style;
    bool help = false;
    bool version = false;

    // Whether the world is reloaded as its files are saved.
    // Draws a number of frames, a flight or a camera path, and ends by itself.
    bool IsBatch() const {
        return frames.has_value() || !replayPath.empty() ||
               (!pathPath.empty() && (!framesFolder.empty() || !videoPath.empty()));
    }
    bool Watches() const {
        return !noWatch && recordPath.empty() && replayPath.empty() && pathPath.empty();
    }
    // The look of the frames: for files, finer than a window's, where the run writes pictures.
    Look ChosenLook() const;

    // Throws GeneralException with a message that names the faulty argument.
    static ExplorerOptions Parse(const std::vector<std::string>& arguments);
    static std::string HelpText();
};
