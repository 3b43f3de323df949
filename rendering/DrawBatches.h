#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

class GraphicsFrame;
struct DrawItem;

// How a frame is drawn with as few draw calls as its picture allows, worked out without
// OpenGL. The frame's drawing order is kept wherever it shows: scale levels in order, each
// opaque before transparent and meshes before lines. Within the opaque meshes of a level the
// depth test decides what is seen, so items of one material, mesh, mode and lighting are drawn
// together, one batch per group in the order the groups first appear. Transparent items blend
// over what is drawn before them, so they keep their order; a run of consecutive ones alike in
// material, mesh, mode, lighting and alpha is one batch. Line items are a batch each.
//
// Every batch draws its items as instances, one model-view matrix each, taken from one stream:
// the batch's instances are its count of entries from its first.
class DrawBatches {
public:
    struct Batch {
        // The batch's first item in drawing order; it stands for the others in everything but
        // the matrix.
        const DrawItem* item;
        std::uint32_t firstInstance;
        std::uint32_t instanceCount;
    };

    // Replaces the plan with that of `frame`, ordering the frame if it is not yet ordered.
    void Plan(GraphicsFrame& frame);

    std::span<const Batch> Batches() const { return batches; }
    // The frame's matrix index of every instance, batch after batch.
    std::span<const std::uint32_t> InstanceMatrices() const { return instanceMatrices; }

private:
    struct GroupKey {
        const void* material;
        const void* mesh;
        bool asLines;
        bool lighting;

        bool operator==(const GroupKey&) const = default;
    };
    struct GroupHash {
        std::size_t operator()(const GroupKey& key) const;
    };

    void PlanOpaqueMeshes(std::span<const DrawItem* const> items);
    void PlanInOrder(std::span<const DrawItem* const> items);

    std::vector<Batch> batches;
    std::vector<std::uint32_t> instanceMatrices;
    // Kept from frame to frame so planning allocates nothing once the frames stop growing.
    std::unordered_map<GroupKey, std::uint32_t, GroupHash> groupOf;
    std::vector<std::uint32_t> itemGroups;
};
