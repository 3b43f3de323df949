#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "math/Float4.h"
#include "math/Matrix.h"
#include "models/Model.h"
#include "occlusion/DistanceQueue.h"
#include "occlusion/OccluderRaster.h"
#include "occlusion/OcclusionBuffer.h"

class GraphicsFrame;
struct DrawItem;

// Leaves out of a frame, on the thread that built it, the items that certainly put no pixel on
// the picture the frame renderer draws of it, so that neither the renderer nor the graphics
// driver spends time on them. The renderer's rules decide what can hide what: each scale level
// is drawn over all levels before it with the depth cleared in between, so an item is hidden by
// opaque geometry of any lower level wherever that covers it on screen, whatever its depth, and
// by nearer opaque geometry of its own level. Transparent and fading items, lines, and meshes
// drawn as lines hide nothing. Back faces are not drawn, so they hide nothing either.
//
// Per level, from the lowest (drawn last, on top) up, the frame is walked nearest first: its
// item groups (GraphicsFrame::ItemGroup) and the items outside them. A group is tested by its box
// on screen against a coarse, conservative depth picture (OcclusionBuffer): hidden, all its
// items go without being looked at; otherwise its items and inner groups join the walk. An item
// is tested by its bounding box on screen; an opaque mesh large enough to hide something that is
// not hidden is drawn into the depth picture, a mesh with solid pieces by their outlines and any
// other by its triangles. Items wholly off screen, in front of the near plane or beyond the far
// plane are left out too. An item whose bounds are unknown, or that reaches behind the eye, is
// always kept; an opaque mesh that reaches behind the eye or in front of the near plane is
// drawn into the depth picture by its triangles, clipped at the near plane as the renderer
// clips them.
//
// Keeps its buffers from frame to frame, so a flight allocates only when its frames grow.
class OcclusionCulling {
public:
    struct Figures {
        std::uint32_t items = 0;            // items the frame held before culling
        std::uint32_t culledItems = 0;      // items removed
        std::uint64_t triangles = 0;        // triangles of the frame's mesh items before culling
        std::uint64_t culledTriangles = 0;  // triangles of the removed items
        std::uint32_t occluders = 0;        // items drawn into the depth picture
        std::uint64_t occluderCost = 0;     // what they counted against the budget, in triangles
        double seconds = 0.0;               // the time the culling took
    };

    // Removes from `frame` every item that certainly puts no pixel on a width x height picture
    // drawn by FrameRenderer with `projection`, a perspective projection as
    // Matrix4::Perspective makes (with any other, nothing is removed). The items left keep
    // their relative order.
    Figures Cull(GraphicsFrame& frame, const Matrix4& projection, int width, int height);

private:
    // Where an item or a group can put pixels.
    struct Placement {
        enum class Reach : std::uint8_t { Anywhere, Nowhere, Area };
        Reach reach = Reach::Anywhere;
        bool occluder = false;
        OcclusionBuffer::Pixels pixels{};
        // Covered nearer than this normalized device z at all its pixels, it is hidden.
        float hiddenBehind = 0.0f;
        // The least distance from the eye along the view.
        float distance = 0.0f;
    };

    // A perspective projection reduced to what placing a box needs: normalized device
    // coordinates of an eye point (x, y, z) at distance d = -z along the view are
    // xScale x / d + xShift, yScale y / d + yShift and zShift + zScale / d.
    struct Frustum {
        float xScale, xShift, yScale, yShift, zShift, zScale;
        // The near plane's distance from the eye.
        float nearDistance;

        // False for a projection of another form, which the culling leaves alone.
        bool Take(const Matrix4& projection);
    };

    // What the walk takes: an item's index, or a group's with this bit set.
    static constexpr std::uint32_t groupBit = 0x80000000u;

    // The box in eye coordinates, widened on screen by `widening` pixels.
    Placement PlaceBox(Float4 centre, Float4 half, float widening) const;
    void PlaceItem(const GraphicsFrame& frame, std::uint32_t index, std::int32_t level);
    void PlaceGroup(const GraphicsFrame& frame, std::uint32_t index, std::int32_t level);
    // Places the items from `firstItem` to before `endItem` and the groups among them (from
    // `firstGroup` to before `endGroup`, with those nested in them), and hands each item and
    // outermost group to `take`.
    // Each is placed for the walk of `level`, or of its own level where none is given.
    template <class Take>
    void WalkChildren(const GraphicsFrame& frame, std::uint32_t firstItem, std::uint32_t endItem,
                      std::uint32_t firstGroup, std::uint32_t endGroup,
                      std::optional<std::int32_t> level, Take take);
    void OrderByLevel();
    // Culls the items of one level, whose outermost items and groups are byLevel[first] to
    // byLevel[end - 1]; returns how many occluders it drew.
    std::uint32_t CullLevel(const GraphicsFrame& frame, std::size_t first, std::size_t end);
    void Push(std::uint32_t reference);
    void CullItem(const GraphicsFrame& frame, std::uint32_t index, std::uint32_t& drawn);
    // Whether a mesh whose box is `nearest` from the eye is drawn into the depth picture by
    // its triangles rather than by its solid pieces.
    bool DrawnByTriangles(const Model::Mesh& mesh, float nearest) const;
    // What drawing such a mesh into the depth picture counts against the frame's budget, in
    // triangles.
    std::size_t OccluderCost(const Model::Mesh& mesh, float nearest) const;
    // Draws an opaque mesh item into the depth picture: the outlines of its solid pieces where
    // it has any, its own triangles otherwise.
    // `nearest` is the least distance from the eye of the item's box.
    void AddOccluder(const DrawItem& item, const Matrix4& modelView, float nearest);
    bool Hidden(const Placement& placement) const;

    Matrix4 projection = Matrix4::Identity();
    Frustum frustum{};
    // Window coordinates of a box's sides from their x / d and y / d: toPixels v + pixelShift.
    Float4 toPixels{};
    Float4 pixelShift{};
    int width = 0;
    int height = 0;
    OcclusionBuffer buffer;
    std::uint64_t occluderTrianglesDrawn = 0;
    std::uint32_t occludersTaken = 0;
    // Per item and per group, valid once it is placed.
    std::vector<Placement> placements;
    std::vector<Placement> groupPlacements;
    std::vector<std::uint8_t> removed;
    // The outermost items and groups, and their scale levels, ordered by level, lowest first.
    std::vector<std::uint32_t> outermost;
    std::vector<std::int32_t> outermostLevels;
    std::vector<std::uint32_t> byLevel;
    std::vector<std::uint32_t> levelCounts;
    DistanceQueue queue;
    // Items of the level not hidden when the walk reached them, tested again at its end.
    std::vector<std::uint32_t> survivors;
    OccluderRaster raster;
};
