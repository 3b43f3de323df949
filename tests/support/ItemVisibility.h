#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "math/Matrix.h"
#include "rendering/DrawBatches.h"
#include "rendering/MeshBuffers.h"

class GraphicsFrame;

// Which items of a frame put at least one pixel on the picture the FrameRenderer draws of it,
// found by drawing item numbers under the renderer's own rules into the current context's
// framebuffer, the surface the renderer draws to: the renderer's own plan of batches (the
// frame's drawing order, opaque meshes of a level grouped as the renderer groups them, so that
// ties of depth fall as in its pictures), a depth clear at each new scale level, back faces
// culled, lines as lines, with the same transformed positions.
//
// Opaque items: drawing every opaque item and no transparent one, the number left at a pixel is
// the item whose colour the picture starts from there; transparent items blend over it and
// hide nothing. Transparent items: one of them puts a pixel wherever it passes the depth test
// against the opaque items of its own level and no opaque item of a later level covers the
// pixel, whatever lies between. Against a depth buffer made so, the level's transparent items
// are drawn without depth writes again and again, each time leaving out those already seen,
// until no new number shows; items seen only through several transparent layers are thus found.
// (Occlusion queries would be simpler, but the software renderer's queries report passing
// samples for items that draw no pixel.) What it cannot tell: a transparent item counts as seen
// where its blending changes no 8-bit channel (an alpha near 0, or the colour already there).
//
// Every operation but the constructor and destructor needs the context current. Seen() draws
// over the framebuffer's colour and depth. The destructor makes no OpenGL call: the context's
// objects go with the context.
class ItemVisibility {
public:
    // For a framebuffer of width x height with a depth buffer and 8 bits per colour channel.
    ItemVisibility(int width, int height);
    ~ItemVisibility();
    ItemVisibility(const ItemVisibility&) = delete;
    ItemVisibility& operator=(const ItemVisibility&) = delete;

    // For every item of the frame, in the order they were added, whether it is seen on the
    // picture drawn with `projection`.
    std::vector<bool> Seen(GraphicsFrame& frame, const Matrix4& projection);

private:
    class Program;
    // A run of batches of one scale level, from first to end.
    struct Level {
        std::size_t first;
        std::size_t end;
    };

    void CreateObjects();
    void StreamInstances(GraphicsFrame& frame, const Matrix4& projection);
    void StreamLines();
    void FindLevels();
    void MarkOpaqueItems(std::vector<bool>& seen);
    void MarkTransparentItems(std::vector<bool>& seen);
    void PrepareDepthFor(std::size_t level);
    void ClearNumbers();
    // Marks the items whose numbers the framebuffer shows; false when all were marked before.
    bool MarkNumbersShown(std::vector<bool>& seen);
    void DrawOpaque(const Level& level);
    void DrawBatch(std::size_t batch, std::uint32_t instance, std::uint32_t count);
    void PointInstancesAt(std::uint32_t firstInstance);
    void RestoreState();

    int width;
    int height;
    std::unique_ptr<Program> program;
    unsigned vertexArray = 0;
    unsigned instanceBuffer = 0;
    unsigned lineBuffer = 0;
    MeshBuffers meshes;
    DrawBatches batches;
    std::vector<Level> levels;
    // The first end point of each line batch in the line buffer.
    std::vector<std::int32_t> lineStarts;
    // The original index of each instance's item.
    std::vector<std::uint32_t> instanceItems;
    std::vector<std::uint8_t> pixels;
    std::uint64_t frameNumber = 0;
};
