#pragma once

#include "math/Matrix.h"
#include "models/ModelMaterial.h"
#include "rendering/DrawItem.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class GraphicsFrame;

// `normal` scaled to length 1; a normal without direction (of a triangle of no area) becomes
// (0, 0, 1), as other tools take only unit normals.
std::array<float, 3> UnitNormal(const std::array<float, 3>& normal);

// What a drawn frame shows, gathered for a file that other tools open: the placed instances
// (one per matrix, in the order they were drawn) with the items drawn with each, and the looks
// of those items, each named once for the file.
class FrameContent {
public:
    // How an item appears: its material (the drawing defaults where the mesh has none), the
    // opacity it was drawn with (the material's dissolve times any fade) and whether it was lit.
    struct Look {
        const ModelMaterial* material;
        float alpha;
        bool lighting;
        // The material's name (or "default"), with "-2", "-3" ... after it where two looks
        // would share one; blanks become "_" so that every reader takes the name whole.
        std::string name;

        bool IsOpaque() const { return alpha >= 1.0f; }
    };
    struct Part {
        const DrawItem* item;
        std::uint32_t look;
    };
    struct Instance {
        // Eye coordinates shared by all scale levels (see GraphicsFrame::LevelScale).
        Matrix4 modelView;
        std::uint32_t firstPart;
        std::uint32_t partCount;
    };

    // Reads the frame; it and the models it refers to must stay valid while this is used.
    explicit FrameContent(const GraphicsFrame& frame);

    const std::vector<Instance>& Instances() const { return instances; }
    const std::vector<Part>& Parts() const { return parts; }
    const std::vector<Look>& Looks() const { return looks; }
    // The largest scale of the instances' levels: geometry reaches this many times as far
    // as the drawing's far plane.
    double LargestLevelScale() const { return largestLevelScale; }

private:
    std::vector<Instance> instances;
    std::vector<Part> parts;
    std::vector<Look> looks;
    double largestLevelScale = 1.0;
};
