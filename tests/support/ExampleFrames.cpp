/*
 * Records frames of a scripted flight through an example world, and copies and compares such
 * frames. The ExampleFrames constructor loads the world, then advances a Flight with the same step
 * each time; the graphics context hands every drawn frame to a callback, which stores a CopyFrame
 * of the wanted ones. CopyFrame can also leave items out, and ItemsKept finds afterwards which
 * ones stayed. The two fit together because a copy keeps all matrices, so an item's matrix index
 * means the same in both frames.
 */
#include "tests/support/ExampleFrames.h"

#include "exploration/Flight.h"
#include "tests/support/ExampleWorlds.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "world/ToolWorldDefinition.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

constexpr float frameSeconds = 1.0f / 60.0f;

}  // namespace

std::unique_ptr<GraphicsFrame> CopyFrame(const GraphicsFrame& source,
                                         const std::function<bool(std::uint32_t item)>& keep) {
    auto copy = std::make_unique<GraphicsFrame>(std::max(source.MatrixCount(), 1u),
                                                std::max(source.ItemCount(), 1u));
    for (std::uint32_t i = 0; i < source.MatrixCount(); ++i) {
        copy->AddMatrix(source.GetMatrix(i));
    }
    // Groups open before their first item and close after their last, innermost first.
    struct Open {
        std::uint32_t source;
        std::uint32_t copy;
    };
    std::vector<Open> open;
    std::uint32_t group = 0;
    // Runs one step past the last item so that groups ending there are closed before the break.
    // With groups over items 0 to 3 and 1 to 2, the inner one closes at i = 3 and the outer at i =
    // 4.
    for (std::uint32_t i = 0;; ++i) {
        while (!open.empty() && source.GetGroup(open.back().source).endItem <= i) {
            copy->CloseGroup(open.back().copy);
            open.pop_back();
        }
        if (i == source.ItemCount()) {
            break;
        }
        for (; group < source.GroupCount() && source.GetGroup(group).firstItem <= i; ++group) {
            const GraphicsFrame::ItemGroup& opened = source.GetGroup(group);
            const std::uint32_t copied =
                copy->OpenGroup(opened.scaleLevel, opened.centre, opened.half);
            // An empty group is closed at once, so it never encloses the item about to be added.
            if (opened.endItem > i) {
                open.push_back({group, copied});
            } else {
                copy->CloseGroup(copied);
            }
        }
        // Only the item is skipped: its groups are still copied, even if nothing remains in them.
        if (keep(i)) {
            copy->AddDrawItem(source.GetItem(i));
        }
    }
    copy->SetLight(source.Light());
    copy->SetClearColour(source.ClearColour());
    copy->SetUp(source.Up());
    copy->SetViewScale(source.ViewScale());
    copy->SetLook(source.GetLook());
    std::int32_t deepest = 0;
    for (std::uint32_t i = 0; i < source.ItemCount(); ++i) {
        deepest = std::max(deepest, source.GetItem(i).scaleLevel);
    }
    for (std::int32_t level = 1; level <= deepest; ++level) {
        copy->SetLevelScale(level, source.LevelScale(level));
    }
    // Called for its effect, the result being unused; it has to follow the last AddDrawItem.
    copy->OrderedItems();
    return copy;
}

std::vector<bool> ItemsKept(const GraphicsFrame& before, const GraphicsFrame& after) {
    // Within a frame an item is told apart by its matrix and what it draws.
    using Key = std::pair<std::uint32_t, const void*>;
    const auto keyOf = [](const DrawItem& item) {
        const void* drawn = item.kind == DrawItem::meshKind
                                ? static_cast<const void*>(item.mesh)
                                : static_cast<const void*>(item.lineVertices);
        return Key{item.matrixIndex, drawn};
    };
    std::set<Key> left;
    for (std::uint32_t i = 0; i < after.ItemCount(); ++i) {
        // Items with the same matrix and the same drawn data share one key, so they are reported
        // as kept or dropped together.
        left.insert(keyOf(after.GetItem(i)));
    }
    std::vector<bool> kept(before.ItemCount());
    for (std::uint32_t i = 0; i < before.ItemCount(); ++i) {
        kept[i] = left.contains(keyOf(before.GetItem(i)));
    }
    return kept;
}

FrameStep ExampleFlightStep(int width, int height) {
    FrameStep step;
    step.dt = frameSeconds;
    step.input.forward = true;
    step.input.mouseX = 2;
    step.input.mouseY = 1;
    step.width = width;
    step.height = height;
    return step;
}

ExampleFrames::ExampleFrames(const std::filesystem::path& path, ResourceManager& resources,
                             int flown, int first, int every, const Look& look)
    : world(LoadWorld(path, &resources)) {
    bool keepNext = false;
    RecordingGraphicsContext keeping([&](GraphicsFrame& frame, const Matrix4& projection) {
        if (keepNext) {
            // The flight fills its frames again in later steps.
            frames.push_back({CopyFrame(frame), projection});
        }
    });
    Flight flight(&world->World());
    // Every item the instance tree draws, so that tests and benchmarks can cull for themselves.
    flight.SetOcclusionCulling(false);
    flight.SetLook(look);
    const FrameStep step = ExampleFlightStep(width, height);
    for (int frame = 0; frame < flown; ++frame) {
        // Set before Advance, since the callback reads it while the frame is drawn. With flown 10,
        // first 4 and every 3, frames 4 and 7 are kept. The test against first matters: frame 1
        // would otherwise pass, as -3 % 3 is 0. every must not be 0.
        keepNext = frame >= first && (frame - first) % every == 0;
        flight.Advance(step, keeping);
    }
}

// Defined here because the header only declares ToolWorldDefinition, and unique_ptr needs the
// complete type to delete it.
ExampleFrames::~ExampleFrames() = default;
