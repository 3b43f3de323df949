#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "math/Matrix.h"
#include "rendering/DrawBatches.h"
#include "rendering/LevelDepthOrder.h"
#include "rendering/MeshBuffers.h"

class GraphicsFrame;
class StudioLook;
struct __GLsync;
struct DrawItem;
struct ModelMaterial;

// Replays frames with OpenGL 3.3 vertex buffers and shaders on the render thread of one
// graphics context. Each mesh is uploaded once (MeshBuffers); every frame streams the items'
// model-view matrices into one buffer and draws the frame in batches (DrawBatches), each batch
// one instanced call. The pictures are those of drawing item by item with the fixed-function
// pipeline: one directional light in eye space, per-vertex lighting with the material's
// colours, transparent items blended by their alpha without depth writes, a depth clear at
// each new scale level, and unlit lines in the material's ambient colour. That is the classic
// look; a frame in the studio look is lit per pixel under a sky and finished by StudioLook.
// Since its lighting per pixel is what a studio frame costs, it is drawn in an order that
// shows the same levels over one another but lets the depth test reject hidden pixels before
// they are lit (LevelDepthOrder), and its sky only where the opaque scene leaves it visible.
//
// A context that cannot give OpenGL 3.3 draws nothing; the renderer says so once on standard
// error and the program runs on, as without a context.
//
// Every operation but the constructor and destructor needs the context current on the calling
// thread, and that thread is the one that drew with the renderer first: its objects belong to
// that thread's context (a checked build stops a call from any other). The destructor makes no
// OpenGL call: the context's objects go with the context.
//
// A frame is drawn in pieces of a bounded number of triangles, so that a frame of a huge
// world can be given up part-way: at the end of each piece the renderer waits until the driver
// has drawn the piece before it, then looks at the stop flag. A frame with fewer triangles is
// one piece and costs no wait; a frame's pieces put the same triangles on the picture in the
// same order as drawing it whole.
class FrameRenderer {
public:
    static constexpr std::uint64_t defaultIdleFrames = MeshBuffers::defaultIdleFrames;
    // Some tens of milliseconds of drawing for a software renderer on two cores, and enough
    // that the waits between pieces cost a frame of two million triangles next to nothing.
    static constexpr std::int64_t defaultPieceTriangles = std::int64_t{1} << 18;

    // A mesh not drawn in `idleFrames` frames gives up its buffers; a frame's pieces hold
    // `pieceTriangles` triangles (at least one), give or take the last triangle of a piece.
    explicit FrameRenderer(std::uint64_t idleFrames = defaultIdleFrames,
                           std::int64_t pieceTriangles = defaultPieceTriangles);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // What a mesh without a material is drawn with: the fixed-function pipeline's initial
    // material, so its look does not depend on whichever item happened to be drawn before it.
    static const ModelMaterial& DefaultMaterial();

    // Draws the frame into the current back buffer; the caller presents it. Once `stop` (if
    // given) is set, the frame is given up at the end of its current piece and the result is
    // false: the back buffer then holds part of the frame.
    bool Render(GraphicsFrame& frame, const Matrix4& projection,
                const std::atomic<bool>* stop = nullptr);
    // Deletes every buffer and the program, for a context that lives on without this renderer.
    void ReleaseBuffers();

    // Meshes uploaded so far, and meshes whose buffers are alive.
    std::uint64_t UploadCount() const { return meshes.UploadCount(); }
    std::size_t MeshCount() const { return meshes.MeshCount(); }
    // The OpenGL draw calls the last frame took.
    std::uint64_t DrawCalls() const { return drawCalls; }

private:
    class Program;
    enum class Readiness { Unchecked, Ready, Unable };

    void CheckOwningThread();
    bool Ready();
    void PrepareStudio();
    void SetUpState(const GraphicsFrame& frame);
    void StreamInstances(const GraphicsFrame& frame, const Matrix4& projection);
    void StreamLines();
    // Each returns false once the frame is given up.
    bool DrawInPlannedOrder();
    bool DrawNearestLevelsFirst();
    bool DrawSteps(std::span<const LevelDepthOrder::Step> steps);
    bool Draw(const DrawBatches::Batch& batch);
    void StartScaleLevel(int scaleLevel);
    void ApplyMaterial(const ModelMaterial* material, bool lighting);
    void SetBlending(float alpha);
    void DrawLine(const DrawBatches::Batch& batch);
    bool DrawMesh(const DrawBatches::Batch& batch);
    bool DrawInParts(unsigned indexType, const MeshBuffers::IndexRange& range, unsigned mode,
                     std::uint32_t instance);
    // Ends the current piece; true when the frame is to be given up.
    bool EndPiece();
    void ForgetPieces();
    void PointVerticesAt(unsigned vertexBuffer);
    void PointInstancesAt(std::uint32_t firstInstance);

    // The thread whose context holds the objects below; none until the first draw and again
    // once they are released.
    std::thread::id owningThread;
    Readiness readiness = Readiness::Unchecked;
    std::unique_ptr<Program> classicProgram;
    // Null where the studio's shaders cannot be built.
    std::unique_ptr<Program> studioProgram;
    std::unique_ptr<StudioLook> studio;
    // The program of the frame being drawn, and whether it is drawn in the studio look.
    Program* program = nullptr;
    bool inStudio = false;
    const GraphicsFrame* drawnFrame = nullptr;
    MeshBuffers meshes;
    DrawBatches batches;
    LevelDepthOrder levelOrder;
    unsigned vertexArray = 0;
    unsigned instanceBuffer = 0;
    unsigned lineBuffer = 0;
    std::vector<float> lineVertices;
    std::uint32_t nextLine = 0;

    // The material and lighting applied last; none at the start of a frame.
    bool materialApplied = false;
    const ModelMaterial* currentMaterial = nullptr;
    bool lighting = false;
    bool blending = false;
    bool levelStarted = false;
    int currentScaleLevel = 0;
    std::uint64_t frameNumber = 0;
    std::uint64_t drawCalls = 0;

    // The frame being drawn: its stop flag, the corners drawn since the last piece ended, and
    // the fence of that piece, until the driver has drawn it.
    const std::int64_t cornersPerPiece;
    const std::atomic<bool>* stopFlag = nullptr;
    std::int64_t cornersInPiece = 0;
    __GLsync* lastPiece = nullptr;
};
