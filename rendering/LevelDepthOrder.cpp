/*
 * Turns batches sorted by scale level into drawing steps, giving each level its own slice of the
 * depth range. Opaque meshes come first, nearest level first; everything else follows, farthest
 * level first.
 */
#include "rendering/LevelDepthOrder.h"

#include "rendering/DrawItem.h"

namespace {

bool OpaqueMesh(const DrawBatches::Batch& batch) {
    return batch.item->kind == DrawItem::meshKind && batch.item->IsOpaque();
}

}  // namespace

void LevelDepthOrder::Plan(std::span<const DrawBatches::Batch> batches) {
    levels.clear();
    steps.clear();
    for (std::size_t i = 0; i < batches.size(); ++i) {
        // A level is a run of neighbouring batches with equal scaleLevel; the empty test also
        // keeps `i - 1` from being read at 0.
        if (levels.empty() || batches[i].item->scaleLevel != batches[i - 1].item->scaleLevel) {
            levels.push_back(Level{i, i, 0.0f, 1.0f});
        }
        levels.back().end = i + 1;
    }
    // The last level planned is drawn over all the others: it is the nearest.
    const auto count = static_cast<float>(levels.size());
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const auto slice = static_cast<float>(levels.size() - 1 - l);
        // With three levels, the first gets depths 2/3 to 1 and the last 0 to 1/3.
        levels[l].nearDepth = slice / count;
        levels[l].farDepth = (slice + 1.0f) / count;
    }
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        for (std::size_t i = level->begin; i < level->end; ++i) {
            if (OpaqueMesh(batches[i])) {
                // Steps point into the caller's batches, which must outlive the plan.
                steps.push_back(Step{&batches[i], level->nearDepth, level->farDepth});
            }
        }
    }
    // Marks where the opaque steps end and the others begin.
    opaqueCount = steps.size();
    for (const Level& level : levels) {
        for (std::size_t i = level.begin; i < level.end; ++i) {
            if (!OpaqueMesh(batches[i])) {
                steps.push_back(Step{&batches[i], level.nearDepth, level.farDepth});
            }
        }
    }
}
