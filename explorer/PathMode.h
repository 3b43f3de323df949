#pragma once

#include "exploration/CameraPath.h"
#include "exploration/PathFile.h"
#include "exploration/Vantorel.h"
#include "explorer/ExplorerOptions.h"
#include "explorer/ReplayMode.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class WorldDefinition;

// The camera path of --path: its file, read (or begun) before the world loads, then its keys
// in the loaded world. In a window, K, Backspace, P and Home set and play the keys, each change
// saved to the file at once; with --frames-out or --frames the path is rendered as a replay
// is, one frame every 1/fps seconds of its time.
class PathMode {
public:
    // Reads the file of --path and checks it against the world of digest `worldDigest`, or
    // begins a new one with the seed given. Throws GeneralException (or the file's
    // ParseException) naming what is wrong.
    PathMode(const ExplorerOptions& options, unsigned seed, std::uint64_t worldDigest);
    PathMode(const PathMode&) = delete;
    PathMode& operator=(const PathMode&) = delete;

    unsigned Seed() const { return file.seed; }
    // Whether the run renders the path rather than fly it by hand.
    bool Renders() const;
    // The steps of rendering the path, as a replay's: from its first key to its last (or to
    // --frames), each frame 1/fps seconds of path time later.
    ReplayPlan RenderPlan() const;

    // Takes the keys into `world`, whose symbols are named by `names` in the order of
    // world.Symbols(). Throws PathFile::ParseException naming a key that does not fit.
    void Start(const WorldDefinition& world, std::vector<std::string> names);
    // What the explorer core flies the path with.
    Vantorel::PathFlying Flying();

private:
    void Save(const CameraPath& changed);
    void WriteCameraLine(const Flight& flight);

    const ExplorerOptions& options;
    std::string pathFile;
    PathFile file;
    std::unique_ptr<CameraPath> path;
    // The node the file's keys start from, which the camera's exported coordinates are in.
    std::int32_t top = 0;
    std::ofstream cameraOut;
    std::uint64_t cameraFrames = 0;
};
