/*
 * Flies through a world for a number of steps and keeps copies of chosen frames, each with its
 * projection, as realistic input for other tests. The flight hands each frame to a recording
 * context, whose callback copies it if the loop has marked that step. Copies are needed because
 * the flight reuses its frames.
 */
#include "ExampleFrames.h"

#include "exploration/Flight.h"
#include "tests/exploration/RecordingGraphicsContext.h"
#include "tests/world/ExampleWorlds.h"
#include "world/ToolWorldDefinition.h"

#include <algorithm>

namespace {

constexpr float frameSeconds = 1.0f / 60.0f;

}  // namespace

std::unique_ptr<GraphicsFrame> CopyFrame(const GraphicsFrame& source,
                                         const std::function<bool(std::uint32_t item)>& keep) {
    // Room for at least one matrix and one item, even when the source is empty.
    auto copy = std::make_unique<GraphicsFrame>(std::max(source.MatrixCount(), 1u),
                                                std::max(source.ItemCount(), 1u));
    // All matrices are copied, also those of items left out, because the kept items refer to them
    // by index.
    for (std::uint32_t i = 0; i < source.MatrixCount(); ++i) {
        copy->AddMatrix(source.GetMatrix(i));
    }
    for (std::uint32_t i = 0; i < source.ItemCount(); ++i) {
        if (keep(i)) {
            copy->AddDrawItem(source.GetItem(i));
        }
    }
    copy->SetLight(source.Light());
    copy->SetClearColour(source.ClearColour());
    copy->OrderedItems();
    return copy;
}

ExampleFrames::ExampleFrames(const std::filesystem::path& path, ResourceManager& resources,
                             int flown, int first, int every)
    : world(LoadWorld(path, &resources)) {
    bool keepNext = false;
    RecordingGraphicsContext keeping([&](GraphicsFrame& frame, const Matrix4& projection) {
        if (keepNext) {
            // The flight fills its frames again in later steps.
            frames.push_back({CopyFrame(frame), projection});
        }
    });
    Flight flight(&world->World());
    FrameStep step;
    step.dt = frameSeconds;
    step.input.forward = true;
    step.input.mouseX = 2;
    step.input.mouseY = 1;
    step.width = width;
    step.height = height;
    for (int frame = 0; frame < flown; ++frame) {
        // With first 10 and every 5 this keeps frames 10, 15, 20 and so on, below flown. It is set
        // before Advance, as the callback reads it during that call; every must not be 0.
        keepNext = frame >= first && (frame - first) % every == 0;
        flight.Advance(step, keeping);
    }
}

ExampleFrames::~ExampleFrames() = default;
