#pragma once

#include "exploration/Camera.h"
#include "exploration/FrameStep.h"
#include "exploration/InstanceTree.h"
#include "exploration/SymbolReach.h"
#include "math/Matrix.h"
#include "occlusion/OcclusionCulling.h"
#include "rendering/Look.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>

class CameraPath;
struct PathPose;
class Controls;
class GraphicsContext;
class GraphicsFrame;
class WorldDefinition;

// What the frame thread carries from one iteration to the next: the instance tree, the viewer,
// the light, the speed factor and the two frame slots. One Advance is one frame; the frame
// thread adds only the timing around it. The two frames are allocated once and refilled in
// turn.
class Flight {
public:
    static constexpr int GeneralPoolCapacity = 2000000;
    static constexpr float NearW = 0.0f;
    static constexpr float FieldOfViewDegrees = 45.0f;
    static constexpr float NearPlane = 0.001f;
    static constexpr float FarPlane = 600.0f;

    // `seed` starts the random choice of productions. The first frame that runs into the node
    // pools' or the frame's limits says so once on `notices`, if given: what does not fit is
    // left out of the picture.
    explicit Flight(WorldDefinition* world, int generalCapacity = GeneralPoolCapacity,
                    unsigned seed = RandomSequence::DefaultSeed, std::ostream* notices = nullptr);
    // Waits until the render thread has released the frames still held.
    ~Flight();
    Flight(const Flight&) = delete;
    Flight& operator=(const Flight&) = delete;

    // Moves the camera, builds and hands over one frame, then moves the reference frame to the
    // instance the viewer is in, carrying camera, light and speed across. The step alone
    // decides the frame: its projection takes the step's size, not the context's. Once the
    // stop flag is set, a large frame being built is cut short (InstanceTree::WholeVisits) and
    // handed over so; the flight is then only fit to be destroyed.
    void Advance(const FrameStep& step, GraphicsContext& graphics);
    // One live frame of `dt` seconds: Advance(LiveStep(...)).
    void Advance(float dt, Controls& controls, GraphicsContext& graphics);

    // The step of a live frame: the input taken from the controls, the context's size now.
    static FrameStep LiveStep(float dt, Controls& controls, const GraphicsContext& graphics);

    using Counterpart = InstanceTree::Counterpart;

    // Goes on in `world`, which must have a symbol, from the next frame. The frame handed over
    // last may still be drawn with the old world's models: the caller keeps the old world until
    // the next Advance has returned, which waits for that frame. When the symbol at the top of
    // the tree has a counterpart,
    // the tree grows again from it (InstanceTree::Regrow) with the viewer, the light and the
    // speed kept as they were in the world; otherwise the flight starts again as it began, and
    // the result is false.
    bool ReplaceWorld(WorldDefinition* world, const Counterpart& counterpart);

    // Whether each frame leaves out what certainly cannot be seen (on at the start): the
    // pictures are the same either way, the renderer's work is not.
    void SetOcclusionCulling(bool on) { occlusionCulling = on; }
    // How the frames are drawn (Look::ExplorerDefault() at the start); taken up from the
    // next frame.
    void SetLook(const Look& chosen) { look = chosen; }
    // Whether meshes far enough away are drawn in a simplified version (on at the start), whose
    // shape lies within half a pixel of the whole mesh's (MeshVersionChoice). Off, every mesh
    // is drawn whole.
    void SetSimplification(bool on) { simplification = on; }
    // The flag (not owned; null for none) that says the flight is ending, looked at while a
    // frame is built.
    void StopWhen(const std::atomic<bool>* flag) { stop = flag; }
    // What the culling did to the last frame; all zero while it is off.
    const OcclusionCulling::Figures& LastCulling() const { return lastCulling; }

    // Follows `path` (not owned; it must outlive the flight) from the next frame: the tree keeps
    // to the instances its tree knows (InstanceTree::Follow), and a path with keys starts at
    // its first key. Replacing the world stops the following.
    void FollowPath(CameraPath* path);
    // Moves the flight to the path's first key, the tree grown again along the key's node.
    void JumpToFirstKey();
    // Plays the path from its first key: each frame the camera is where the path is at that
    // time, advanced by the frames' steps or, given a frame rate, by exactly one frame of it
    // per frame, until the last key. A frame with any input ends the playing at once and is
    // flown by hand.
    void PlayPath(std::optional<double> frameRate = std::nullopt);
    bool PathPlaying() const { return playing; }
    void StopPath() { playing = false; }
    // The path tree's node of the camera node; PathTree::None while no path is followed.
    std::int32_t PathNode() const;

    // The speed factor's return towards 1 after a change of scale.
    static float Relax(float dt, float speed);
    // The view scale's return towards 1 after a change of scale (GraphicsFrame::ViewScale).
    static float RelaxViewScale(float dt, float viewScale);

    const Camera& GetCamera() const { return camera; }
    const Vector4& Light() const { return light; }
    // The up direction of the world the flight started in, carried across as the light is.
    const Vector4& Up() const { return up; }
    float Speed() const { return speed; }
    const InstanceTree& Tree() const { return tree; }

private:
    void NoticeLimits(const GraphicsFrame& frame);
    // Places the camera on the path for this frame; false once the path is over or given up.
    bool SteerAlongPath(const FrameStep& step);
    // Puts the camera at `pose`, expressed in the camera node's frame.
    void SteerTo(const PathPose& pose);

    InstanceTree tree;
    static constexpr Vector4 StartLight{1.0f, 3.0f, 0.25f, 0.0f};

    static constexpr Vector4 StartUp{0.0f, 1.0f, 0.0f, 0.0f};

    Vector4 light = StartLight;
    Vector4 up = StartUp;
    Look look = Look::ExplorerDefault();
    std::unique_ptr<GraphicsFrame> frameSlots[2];
    int slot = 0;
    float speed = 1.0f;
    float viewScale = 1.0f;
    Camera camera;
    std::ostream* notices;
    bool nodeLimitNoticed = false;
    bool frameLimitNoticed = false;
    bool occlusionCulling = true;
    bool simplification = true;
    const std::atomic<bool>* stop = nullptr;
    OcclusionCulling culling;
    OcclusionCulling::Figures lastCulling;
    // Lets the tree group the items of hidden subtrees for the culling to drop together.
    SymbolReach reach;
    CameraPath* path = nullptr;
    bool playing = false;
    std::optional<double> pathRate;
    std::uint64_t pathFrames = 0;
    double pathTime = 0.0;
};
