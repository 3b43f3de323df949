#pragma once

#include "math/Matrix.h"
#include "rendering/GraphicsFrame.h"
#include "rendering/Look.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class ResourceManager;
class ToolWorldDefinition;
struct FrameStep;

// One frame of 1/60 s of the straight flight the recorded frames follow: forward, the camera
// turning a little, for a window of width by height.
FrameStep ExampleFlightStep(int width, int height);

// Frames of one example world recorded along a straight flight into it, the camera turning a
// little each frame, as the explorer builds them for a window of width by height, without
// occlusion culling but with the item groups it culls by. The frames point at the world's
// models, which stay loaded as long as this object lives.
class ExampleFrames {
public:
    // The window the frames are built for; pictures of them are drawn at this size.
    static constexpr int width = 1024;
    static constexpr int height = 768;

    struct Recorded {
        std::unique_ptr<GraphicsFrame> frame;
        Matrix4 projection;
    };

    // Flies `flown` frames of 1/60 s and keeps every `every`-th from `first` on, to be drawn in
    // `look`.
    ExampleFrames(const std::filesystem::path& world, ResourceManager& resources, int flown,
                  int first, int every, const Look& look);
    ~ExampleFrames();
    ExampleFrames(const ExampleFrames&) = delete;
    ExampleFrames& operator=(const ExampleFrames&) = delete;

    const std::vector<Recorded>& Frames() const { return frames; }

private:
    std::unique_ptr<ToolWorldDefinition> world;
    std::vector<Recorded> frames;
};

// A copy of `source` no larger than its contents, ordered, with the same matrices at the same
// indices, the items for which `keep` is true and the groups around them, and the same light,
// look and level scales.
std::unique_ptr<GraphicsFrame> CopyFrame(
    const GraphicsFrame& source,
    const std::function<bool(std::uint32_t item)>& keep = [](std::uint32_t) { return true; });
// For every item of `before`, whether `after`, made from it by leaving items out, still holds it.
std::vector<bool> ItemsKept(const GraphicsFrame& before, const GraphicsFrame& after);
