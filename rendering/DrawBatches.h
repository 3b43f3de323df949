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
// depth test decides what is seen, so items of one material, mesh version, mode, lighting and
// handedness are drawn together, one batch per group in the order the groups first appear.
// Transparent items blend over what is drawn before them, so they keep their order; a run of
// consecutive ones alike in material, mesh version, mode, lighting and handedness is one batch,
// each instance blending by its own alpha. Line items are a batch each.
//
// Every batch draws its items as instances taken from one stream: the batch's instances are its
// count of entries from its first.
class DrawBatches {
public:
    struct Batch {
        // The batch's first item in drawing order; it stands for the others in everything but
        // the matrix and the alpha.
        const DrawItem* item;
        std::uint32_t firstInstance;
        std::uint32_t instanceCount;
        // Its instances' matrices mirror (see Mirrors): their front faces wind clockwise.
        bool mirrored;
    };

    // Replaces the plan with that of `frame`, ordering the frame if it is not yet ordered.
    void Plan(GraphicsFrame& frame);

    std::span<const Batch> Batches() const { return batches; }
    // The item of every instance, batch after batch.
    std::span<const DrawItem* const> InstanceItems() const { return instanceItems; }

private:
    struct GroupKey {
        const void* material;
        const void* mesh;
        std::uint8_t version;
        bool asLines;
        bool lighting;
        bool mirrored;

        bool operator==(const GroupKey&) const = default;
    };
    struct GroupHash {
        std::size_t operator()(const GroupKey& key) const;
    };

    void PlanOpaqueMeshes(const GraphicsFrame& frame, std::span<const DrawItem* const> items);
    void PlanInOrder(const GraphicsFrame& frame, std::span<const DrawItem* const> items);

    std::vector<Batch> batches;
    std::vector<const DrawItem*> instanceItems;
    // Kept from frame to frame so planning allocates nothing once the frames stop growing.
    std::unordered_map<GroupKey, std::uint32_t, GroupHash> groupOf;
    std::vector<std::uint32_t> itemGroups;
};
