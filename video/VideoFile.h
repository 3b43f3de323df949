#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A video written frame by frame as it is drawn: H.264 in yuv420p at constant quality, at a
// constant frame rate, in the container the file's extension names (such as .mp4). The file is
// written under a temporary name beside it and only takes its own name once Finish has written
// it whole, so a run that fails or is killed never leaves a video that looks complete. Every
// video starts on a key frame, so videos of consecutive frame ranges join without re-encoding.
//
// Not thread-safe: one thread adds the frames and finishes.
class VideoFile {
public:
    // Quality for the encoder's constant-rate factor: lower is better; 18 looks like the
    // frames themselves.
    static constexpr int ConstantRateFactor = 18;

    // Throws GeneralException naming the file when the container is unknown, the size cannot be
    // encoded (H.264 in yuv420p needs even sides), there is no H.264 encoder, or the temporary
    // file cannot be made.
    VideoFile(const std::string& path, int width, int height, double framesPerSecond);
    // Without Finish, removes the temporary file.
    ~VideoFile();
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // Adds the next frame, 8-bit RGB rows bottom row first, as OpenGL reads them. Throws
    // GeneralException when its size is not the video's or the file cannot be written (a full
    // disk, for one).
    void AddBottomUpRgb(int width, int height, const std::vector<std::uint8_t>& pixels);
    // Writes what the encoder still holds and the container's index, then gives the file its
    // name. Throws GeneralException when any of it cannot be written; the file is then not
    // made.
    void Finish();

    std::int64_t FramesAdded() const { return framesAdded; }

private:
    struct Encoder;

    std::string path;
    std::unique_ptr<Encoder> encoder;
    std::int64_t framesAdded = 0;
};
