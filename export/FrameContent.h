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
    // Fading items' opacities are taken to the nearest of 1/64, 2/64 ... 63/64: a fade's
    // opacity changes from instance to instance, and each distinct one would otherwise be a
    // material of its own.
    static constexpr float fadeSteps = 64.0f;

    // How an item appears: its material (the drawing defaults where the mesh has none), the
    // opacity it was drawn with (the material's dissolve times any fade, a fade's taken to the
    // nearest step) and whether it was lit.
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
        // How much larger the instance is here than as it was drawn, at its scale level.
        double levelScale;
        // The symbol's name, with ".1", ".2" ... after it from its second instance on (blanks
        // become "_"); "instance" where the symbol is not known.
        std::string name;
    };

    // Reads the frame; it and the models it refers to must stay valid while this is used.
    explicit FrameContent(const GraphicsFrame& frame);

    const std::vector<Instance>& Instances() const { return instances; }
    const std::vector<Part>& Parts() const { return parts; }
    const std::vector<Look>& Looks() const { return looks; }
    // The frame's light: the direction towards it in eye coordinates.
    const Vector4& Light() const { return light; }
    // The largest scale of the instances' levels: geometry reaches this many times as far
    // as the drawing's far plane.
    double LargestLevelScale() const { return largestLevelScale; }

private:
    std::vector<Instance> instances;
    std::vector<Part> parts;
    std::vector<Look> looks;
    double largestLevelScale = 1.0;
    Vector4 light;
};

// The opacity an item is exported with: its own where it is drawn with its material's
// dissolve, a fade's to the nearest of FrameContent's steps (never 0 or 1, so that it stays
// a fading item).
float ExportedAlpha(const DrawItem& item);
