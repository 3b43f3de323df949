#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "math/Matrix.h"
#include "models/Model.h"

class GraphicsFrame;
struct DrawItem;
struct ModelMaterial;

// The pictures the frame renderer must keep: frames replayed item by item in their drawing
// order with OpenGL 1.x, fixed-function lighting and materials, constant-alpha blending for
// transparent items, a depth clear between scale levels, and each mesh compiled once into a
// display list that later frames reuse. Tests compare the renderer's pictures with these.
//
// Compiled meshes are keyed by address and told apart by the mesh's serial, so a mesh that
// takes the address of one that is gone is compiled afresh instead of drawn with the old
// geometry. Lists not drawn for a while are deleted, which frees those of meshes that are gone.
//
// Every operation but the constructor and destructor needs the context current on the
// calling thread. The destructor makes no OpenGL call: the context's lists go with the context.
class ReferenceFrameRenderer {
public:
    // A compiled mesh not drawn in this many frames is deleted (about five seconds at 60 Hz).
    static constexpr std::uint64_t idleFramesBeforeRelease = 300;

    ReferenceFrameRenderer() = default;
    ReferenceFrameRenderer(const ReferenceFrameRenderer&) = delete;
    ReferenceFrameRenderer& operator=(const ReferenceFrameRenderer&) = delete;

    // Draws the frame into the current back buffer; the caller presents it.
    void Render(GraphicsFrame& frame, const Matrix4& projection);

private:
    struct CompiledMesh {
        std::uint64_t serial;
        unsigned list;
        std::uint64_t lastFrame;
    };
    using ListMap = std::unordered_map<const Model::Mesh*, CompiledMesh>;

    void SetUpState(const GraphicsFrame& frame, const Matrix4& projection);
    void DrawOne(GraphicsFrame& frame, const DrawItem& item);
    void StartScaleLevel(int scaleLevel);
    void ApplyMaterial(const ModelMaterial* material);
    void SetBlending(float alpha);
    void DrawLine(GraphicsFrame& frame, const DrawItem& item);
    void DrawMesh(GraphicsFrame& frame, const DrawItem& item);
    unsigned ListFor(const Model::Mesh& mesh, bool asLines);
    unsigned Compile(const Model::Mesh& mesh, bool asLines);
    void ReleaseIdleLists();

    const ModelMaterial* currentMaterial = nullptr;
    ListMap triangleLists;
    ListMap lineLists;
    // 1.1 stands for opaque drawing, a value below 1 for the last blend alpha.
    float lastAlpha = 0.0f;
    // Empty at the start of a frame, so the first item always clears depth, whatever its level.
    std::optional<int> currentScaleLevel;
    bool lighting = false;
    std::uint64_t frameNumber = 0;
};
