/*
 * Turns a frame's ordered items into batches and one shared stream of instances. Plan cuts the
 * order into sections of equal scale level, opacity and kind; opaque meshes are regrouped freely
 * within their section, while the rest only merge with their direct predecessor. Both planners
 * append to the same two vectors, so each batch's range refers to the whole frame's stream.
 */
#include "rendering/DrawBatches.h"

#include "rendering/GraphicsFrame.h"

namespace {

bool Drawable(const DrawItem& item) {
    if (item.kind == DrawItem::meshKind) {
        return item.mesh != nullptr;
    }
    return item.kind == DrawItem::lineKind && item.lineVertices != nullptr;
}

// Items that share a section keep the section's place in the drawing order.
bool SameSection(const DrawItem& a, const DrawItem& b) {
    return a.scaleLevel == b.scaleLevel && a.IsOpaque() == b.IsOpaque() && a.kind == b.kind;
}

bool Instanceable(const DrawItem& a, const DrawItem& b) {
    return a.kind == DrawItem::meshKind && b.kind == DrawItem::meshKind && a.mesh == b.mesh &&
           a.version == b.version && a.material == b.material && a.asLines == b.asLines &&
           a.lighting == b.lighting;
}

// Lines have no faces to turn round.
bool DrawnMirrored(const GraphicsFrame& frame, const DrawItem& item) {
    return item.kind == DrawItem::meshKind && Mirrors(frame.GetMatrix(item.matrixIndex));
}

}  // namespace

std::size_t DrawBatches::GroupHash::operator()(const GroupKey& key) const {
    const auto material = reinterpret_cast<std::uintptr_t>(key.material);
    const auto mesh = reinterpret_cast<std::uintptr_t>(key.mesh);
    // The hash covers the same six fields that equality compares. Flags take bits 0 to 2 and the
    // version starts at bit 3; the final shift folds high bits of the products into the low ones,
    // which aligned pointers leave poorly mixed.
    std::uint64_t hash = (material * 0x9E3779B97F4A7C15ull) ^ (mesh * 0xC2B2AE3D27D4EB4Full);
    hash ^= (key.asLines ? 1u : 0u) | (key.lighting ? 2u : 0u) | (key.mirrored ? 4u : 0u) |
            static_cast<std::uint64_t>(key.version) << 3;
    return static_cast<std::size_t>(hash ^ (hash >> 31));
}

void DrawBatches::Plan(GraphicsFrame& frame) {
    batches.clear();
    instanceItems.clear();
    const std::span<const DrawItem* const> ordered = frame.OrderedItems();
    std::size_t start = 0;
    while (start < ordered.size()) {
        std::size_t end = start + 1;
        while (end < ordered.size() && SameSection(*ordered[start], *ordered[end])) {
            ++end;
        }
        const std::span<const DrawItem* const> section = ordered.subspan(start, end - start);
        if (ordered[start]->kind == DrawItem::meshKind && ordered[start]->IsOpaque()) {
            PlanOpaqueMeshes(frame, section);
        } else {
            PlanInOrder(frame, section);
        }
        start = end;
    }
}

// Counts the groups' instances first, so that each group's matrices sit together in the stream.
void DrawBatches::PlanOpaqueMeshes(const GraphicsFrame& frame,
                                   std::span<const DrawItem* const> items) {
    groupOf.clear();
    itemGroups.clear();
    const std::size_t firstBatch = batches.size();
    for (const DrawItem* item : items) {
        if (!Drawable(*item)) {
            // The placeholder keeps itemGroups parallel to items, so the second pass can look up a
            // group by item index.
            itemGroups.push_back(UINT32_MAX);
            continue;
        }
        const bool mirrored = DrawnMirrored(frame, *item);
        const GroupKey key{item->material, item->mesh,     item->version,
                           item->asLines,  item->lighting, mirrored};
        // Groups are numbered from the section's first batch. The number is taken before the batch
        // is appended, so a new group gets exactly the index its batch will have.
        const auto [entry, added] =
            groupOf.try_emplace(key, static_cast<std::uint32_t>(batches.size() - firstBatch));
        if (added) {
            batches.push_back(Batch{item, 0, 0, mirrored});
        }
        ++batches[firstBatch + entry->second].instanceCount;
        itemGroups.push_back(entry->second);
    }
    auto next = static_cast<std::uint32_t>(instanceItems.size());
    // Running sums give each group its range. For items A B A and an empty stream, the counts 2
    // and 1 place A at 0 and B at 2, and the fill below yields A A B.
    for (std::size_t b = firstBatch; b < batches.size(); ++b) {
        batches[b].firstInstance = next;
        next += batches[b].instanceCount;
    }
    instanceItems.resize(next);
    // Each group's next free place, counted up from its first.
    for (std::size_t b = firstBatch; b < batches.size(); ++b) {
        batches[b].instanceCount = 0;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (itemGroups[i] == UINT32_MAX) {
            continue;
        }
        Batch& batch = batches[firstBatch + itemGroups[i]];
        instanceItems[batch.firstInstance + batch.instanceCount++] = items[i];
    }
}

void DrawBatches::PlanInOrder(const GraphicsFrame& frame, std::span<const DrawItem* const> items) {
    const std::size_t firstBatch = batches.size();
    for (const DrawItem* item : items) {
        if (!Drawable(*item)) {
            continue;
        }
        const bool mirrored = DrawnMirrored(frame, *item);
        // The size test keeps a run from joining a batch of an earlier section and keeps back()
        // off an empty vector. Items A A B A give batches of 2, 1 and 1, since only the latest
        // batch can grow.
        if (batches.size() > firstBatch && Instanceable(*batches.back().item, *item) &&
            batches.back().mirrored == mirrored) {
            ++batches.back().instanceCount;
        } else {
            batches.push_back(
                Batch{item, static_cast<std::uint32_t>(instanceItems.size()), 1, mirrored});
        }
        instanceItems.push_back(item);
    }
}
