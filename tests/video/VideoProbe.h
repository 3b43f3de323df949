#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a video holds, as FFmpeg's libraries read it back: every frame decoded and counted.
struct VideoFacts {
    std::int64_t frames = 0;
    int width = 0;
    int height = 0;
    // The stream's frame rate as a fraction.
    int rateNumerator = 0;
    int rateDenominator = 0;
    std::string codec;
    std::string pixelFormat;
    bool startsOnKeyFrame = false;
    // The first frame as 8-bit RGB rows, top row first.
    std::vector<std::uint8_t> firstFrame;
};

// Reads the video at `path`; with `format` "concat", `path` is a list of files ("file 'a.mp4'"
// lines) read as one video, as the concat demuxer joins them. Throws GeneralException when it
// cannot be read.
VideoFacts ProbeVideo(const std::string& path, const std::string& format = "");
