/*
 * Encodes each drawn frame into one video file and reports how that went. Keep asks the tap for a
 * picture, and the callback adds it to the video and tells `kept` the result. Finish completes the
 * file once the pictures are in, and Summary or Unfinished words the outcome for the user.
 */
#include "explorer/VideoMode.h"

#include "video/VideoFile.h"

#include <charconv>
#include <exception>

namespace {

constexpr double untimedFramesPerSecond = 60.0;

std::string Rate(double framesPerSecond) {
    char text[32];
    const auto written =
        std::to_chars(text, text + sizeof text, framesPerSecond, std::chars_format::fixed, 1);
    return std::string(text, written.ptr);
}

// Used on the render thread, which draws the frames in order; Finish may come on the frame
// thread after it, when the render's last frames were found kept.
class VideoOfFrames final : public FrameOutput {
public:
    // `framesPerSecond` must stay declared before `video`, which is built with it.
    VideoOfFrames(const std::string& path, int width, int height, const FramePlan& plan)
        : path(path),
          plan(plan),
          framesPerSecond(plan.framesPerSecond > 0.0 ? plan.framesPerSecond
                                                     : untimedFramesPerSecond),
          video(path, width, height, framesPerSecond) {}

    // Answers no for every frame, so none is taken as already written by an earlier run.
    bool Has(std::uint64_t) override { return false; }

    // The frame's number goes unused: pictures enter the video in the order their callbacks run.
    // The callback holds `this`, so this object must outlive the pictures still awaited.
    void Keep(FrameTap& tap, std::uint64_t, std::uint64_t drawn, Kept kept) override {
        tap.TakePicture(drawn, [this, kept = std::move(kept)](
                                   int width, int height, const std::vector<std::uint8_t>& pixels,
                                   const std::string& error) {
            if (!error.empty()) {
                kept(error);
                return;
            }
            // Nothing may be thrown into the render thread.
            try {
                video.AddBottomUpRgb(width, height, pixels);
            } catch (const std::exception& failure) {
                kept(failure.what());
                return;
            }
            // Stands outside the try, so that an exception from `kept` itself does not lead to a
            // second call of it.
            kept("");
        });
    }

    // Failures come back as text, and an empty string means the video was completed.
    std::string Finish() override {
        try {
            video.Finish();
        } catch (const std::exception& failure) {
            return failure.what();
        }
        return "";
    }

    // A run from frame 1 gives the number of frames kept. A later start names the plan's range
    // instead, such as "Saved frames 100 to 200", whatever `kept` says.
    std::string Summary(std::uint64_t kept, std::uint64_t) const override {
        std::string line = "Saved ";
        if (plan.firstFrame == 1) {
            line += std::to_string(kept) + " frames";
        } else {
            line += "frames " + std::to_string(plan.firstFrame) + " to " +
                    std::to_string(plan.lastFrame);
        }
        return line + " in '" + path + "' at " + Rate(framesPerSecond) + " frames a second";
    }

    std::string Unfinished() const override {
        return "the video '" + path + "' was not finished: the run ended before its last frame";
    }

private:
    std::string path;
    FramePlan plan;
    double framesPerSecond;
    VideoFile video;
};

}  // namespace

std::unique_ptr<FrameOutput> VideoOutput(const std::string& path, int width, int height,
                                         const FramePlan& plan) {
    return std::make_unique<VideoOfFrames>(path, width, height, plan);
}
