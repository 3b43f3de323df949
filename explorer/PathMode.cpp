/*
 * Keeps a camera path in step with its file and turns it into frames and a log of camera poses.
 * The constructor reads or begins the file before the world is needed; Start then puts the keys
 * into the loaded world, and Flying must follow it, since it hands out the pointer to the path
 * made there. Each edit reaches Save through a callback, and each frame flown reaches
 * WriteCameraLine if the log is open.
 */
#include "explorer/PathMode.h"

#include "exploration/Flight.h"
#include "foundation/Exceptions.h"
#include "world/WorldDigest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>

namespace {

constexpr int DefaultWidth = 1024;
constexpr int DefaultHeight = 768;
constexpr const char* CameraHeader = "frame,time,x,y,z,qw,qx,qy,qz,size,fov_y_degrees\n";

// Gives the shortest decimal that reads back as the same double, whatever the locale: 30.0 becomes
// "30".
std::string Number(double value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

}  // namespace

PathMode::PathMode(const ExplorerOptions& options, unsigned seed, std::uint64_t digest)
    : options(options), pathFile(options.pathPath) {
    if (std::filesystem::exists(pathFile)) {
        file = PathFile::Read(pathFile);
        file.CheckWorld(options.worldPath, digest);
        // The file's seed is the one kept, so an explicit --seed is accepted only when equal to
        // it.
        if (options.seed && *options.seed != file.seed) {
            throw GeneralException("--seed " + std::to_string(*options.seed) +
                                   " cannot go with the path '" + pathFile + "', made with seed " +
                                   std::to_string(file.seed));
        }
    } else if (Renders()) {
        throw GeneralException("Cannot open the path file '" + pathFile + "'");
    } else {
        file.seed = seed;
        file.worldName = WorldName(options.worldPath);
        file.worldDigest = digest;
        // Written before any key is set, so the file exists from the start with its seed and
        // digest.
        file.Write(pathFile);
    }
    if (!options.cameraOut.empty()) {
        cameraOut.open(options.cameraOut, std::ios::binary | std::ios::trunc);
        // This also catches a failed open, since writing to a stream that is not open fails.
        if (!(cameraOut << CameraHeader)) {
            throw GeneralException("Cannot write the camera path to '" + options.cameraOut + "'");
        }
    }
}

bool PathMode::Renders() const {
    return !options.framesFolder.empty() || !options.videoPath.empty() ||
           options.frames.has_value();
}

ReplayPlan PathMode::RenderPlan() const {
    if (file.keys.empty()) {
        throw GeneralException("The path '" + pathFile + "' has no keys to render");
    }
    const double rate = options.fps;
    const double length = file.keys.back().time - file.keys.front().time;
    // Both ends count, hence the + 1: keys 2 s apart at 30 frames a second give 61 frames. The
    // 1e-9 keeps the last frame when rounding leaves the product just short of a whole number.
    const auto whole = static_cast<std::uint64_t>(std::floor(length * rate + 1e-9)) + 1;
    std::uint64_t frames = options.frames.value_or(whole);
    std::uint64_t firstFrame = 1;
    if (options.range) {
        CheckRange(*options.range, frames);
        firstFrame = options.range->first;
        // `frames` is the number of the last frame, not a count of those in the range: 61 frames
        // with the range 10 to 20 give firstFrame 10 and frames 20, and the replay still has the
        // steps from frame 1.
        frames = std::min(frames, options.range->second);
    }
    const auto [width, height] =
        options.frameSize.value_or(std::pair<int, int>{DefaultWidth, DefaultHeight});
    const FrameStep step{static_cast<float>(1.0 / rate), {}, width, height};
    return ReplayPlan{FlightReplay(std::vector<FrameStep>(frames, step)),      file.seed,  frames,
                      ", at " + Number(rate) + " frames a second of the path", firstFrame, rate};
}

void PathMode::Start(const WorldDefinition& world, std::vector<std::string> names) {
    path = std::make_unique<CameraPath>(world, std::move(names));
    path->Load(file, pathFile);
    top = path->Tree().Empty() ? 0 : path->Tree().Root();
}

// The callbacks hold `this`, so this object must outlive the flight that uses them.
Vantorel::PathFlying PathMode::Flying() {
    Vantorel::PathFlying flying{path.get(), [this](const CameraPath& changed) { Save(changed); },
                                std::nullopt, nullptr};
    if (Renders()) {
        flying.playRate = options.fps;
    }
    if (cameraOut.is_open()) {
        flying.framed = [this](const Flight& flight) { WriteCameraLine(flight); };
    }
    return flying;
}

void PathMode::Save(const CameraPath& changed) {
    file.keys = changed.FileKeys();
    try {
        file.Write(pathFile);
        const std::size_t count = file.keys.size();
        if (count == 0) {
            std::cout << "No keys" << std::endl;
        } else {
            std::cout << "Key " << count << " of " << count << std::endl;
        }
    } catch (const std::exception& error) {
        // A failed write does not stop the flight: the keys stay in the path, and the next save
        // writes them all.
        std::cerr << "Error: " << error.what() << std::endl;
    }
}

void PathMode::WriteCameraLine(const Flight& flight) {
    if (!cameraOut.is_open()) {
        return;
    }
    ++cameraFrames;
    const Camera& camera = flight.GetCamera();
    PathPose pose;
    pose.node = flight.PathNode();
    pose.position = {camera.position.x, camera.position.y, camera.position.z};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            // Packs the upper 3 by 3 of a matrix stored by columns, four values to each: column 2,
            // row 1 goes from index 9 to index 7.
            pose.orientation[static_cast<std::size_t>(3 * column + row)] =
                camera.orientation[4 * column + row];
        }
    }
    const PathPose seen = Express(path->Tree(), pose, top);
    // A quaternion cannot hold a reflection, so a mirrored orientation has one column flipped to
    // make it a proper rotation first.
    const bool mirrored = Determinant(seen.orientation) < 0.0;
    const Rotation turn =
        RotationOf(mirrored ? FlipFirstColumn(seen.orientation) : seen.orientation);
    // Frame 1 falls on the start time: from 2 s at 25 frames a second, frame 26 is at 3 s.
    const double time = path->StartTime() + static_cast<double>(cameraFrames - 1) / options.fps;
    std::string line = std::to_string(cameraFrames);
    auto field = [&line](double value) {
        line += ',';
        line += Number(value);
    };
    field(time);
    for (const double c : seen.position) {
        field(c);
    }
    for (const double c : turn) {
        field(c);
    }
    field(seen.scale);
    field(Flight::FieldOfViewDegrees);
    line += '\n';
    if (!(cameraOut << line << std::flush)) {
        std::cerr << "Error: cannot write frame " << cameraFrames << " of the camera path to '"
                  << options.cameraOut << "'" << std::endl;
        // Closing makes the check at the top skip later frames, so the error is printed once.
        cameraOut.close();
    }
}
