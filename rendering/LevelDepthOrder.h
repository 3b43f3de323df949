#pragma once

#include <span>
#include <vector>

#include "rendering/DrawBatches.h"

// An order of a frame's batches that shows the picture of drawing them as planned, where each
// scale level is drawn over everything of the levels before it, but lets the depth test reject
// what a nearer level hides before it is shaded: a software renderer shades every fragment it
// is given, and a world seen through several levels would otherwise shade each pixel once per
// level. Each level gets a slice of the depth range of its own, the nearest level the front
// one, so that one depth buffer keeps the levels apart without clearing it between them; the
// opaque meshes come first, nearest level first, then everything else (transparent items and
// lines) in the planned order, since what blends must blend over what it did before.
class LevelDepthOrder {
public:
    struct Step {
        const DrawBatches::Batch* batch;
        // The depth range the batch's level is drawn into.
        float nearDepth;
        float farDepth;
    };

    // Replaces the order with that of `batches`, which are in the planned drawing order.
    void Plan(std::span<const DrawBatches::Batch> batches);

    std::span<const Step> Steps() const { return steps; }
    // The opaque meshes' steps, which come first, and the rest.
    std::span<const Step> OpaqueSteps() const { return Steps().first(opaqueCount); }
    std::span<const Step> LaterSteps() const { return Steps().subspan(opaqueCount); }

private:
    // Where a level's batches start and end among the batches, and its slice.
    struct Level {
        std::size_t begin;
        std::size_t end;
        float nearDepth;
        float farDepth;
    };

    std::vector<Level> levels;
    std::vector<Step> steps;
    std::size_t opaqueCount = 0;
};
