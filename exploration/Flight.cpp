#include "exploration/Flight.h"

#include "exploration/CameraPath.h"
#include "exploration/Controls.h"
#include "exploration/NodeEvaluation.h"
#include "rendering/GraphicsContext.h"
#include "rendering/GraphicsFrame.h"
#include "rendering/MeshVersionChoice.h"
#include "world/WorldDefinition.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace {

constexpr float StartPosition = 3.1415927f;
// The speed factor's gap to 1 shrinks by this factor per second (the double nearest the float).
constexpr double RelaxPerSecond = static_cast<double>(0.6f);
// The view scale settles faster than the speed: the haze should follow the viewer's new
// surroundings within a second or so, without a jump as the reference instance changes.
constexpr double ViewScaleRelaxPerSecond = 0.25;

}  // namespace

Flight::Flight(WorldDefinition* world, int generalCapacity, unsigned seed, std::ostream* notices)
    : tree(world, generalCapacity, nullptr, seed),
      camera(Matrix4::Translation(StartPosition, StartPosition, StartPosition)),
      notices(notices) {}

Flight::~Flight() = default;

bool Flight::ReplaceWorld(WorldDefinition* world, const Counterpart& counterpart) {
    reach.Invalidate();
    // A path's keys name the old world's productions: it is not followed into another.
    path = nullptr;
    playing = false;
    if (const std::optional<Matrix4> r = tree.Regrow(world, counterpart)) {
        light = Normalize4(*r * light);
        up = Normalize4(*r * up);
        camera = Camera(Multiply(*r, camera.CameraToNode()));
        const float m = static_cast<float>(std::abs(CharacteristicRoots(*r)[0]));
        speed *= m;
        viewScale *= m;
        return true;
    }
    tree.Replant(world, world->Symbols().front());
    camera = Camera(Matrix4::Translation(StartPosition, StartPosition, StartPosition));
    light = StartLight;
    up = StartUp;
    speed = 1.0f;
    viewScale = 1.0f;
    return false;
}

void Flight::FollowPath(CameraPath* followed) {
    path = followed;
    playing = false;
    tree.Follow(path != nullptr ? &path->Tree() : nullptr);
    if (path != nullptr && !path->Keys().empty()) {
        JumpToFirstKey();
    }
}

std::int32_t Flight::PathNode() const {
    return path != nullptr ? tree.CameraNode()->pathNode : PathTree::None;
}

void Flight::JumpToFirstKey() {
    const PathPose& key = path->Keys().front().pose;
    // The light keeps its direction in the world, carried into the key's frame; a flight that
    // starts at the key starts with the light it starts with anywhere.
    if (PathNode() != PathTree::None) {
        const Vector3d before{light.x, light.y, light.z};
        const Vector3d after = path->Tree().FrameChange(PathNode(), key.node).ApplyLinear(before);
        const double length = std::hypot(after[0], after[1], after[2]);
        // Beyond the range of double, a jump from thousands of levels away keeps the light it
        // starts with.
        light = std::isfinite(length) && length > 0.0
                    ? Vector4{static_cast<float>(after[0] / length),
                              static_cast<float>(after[1] / length),
                              static_cast<float>(after[2] / length), 0.0f}
                    : StartLight;
    } else {
        light = StartLight;
    }
    tree.PlantLine(path->Tree().Line(key.node));
    speed = 1.0f;
    SteerTo(key);
}

void Flight::SteerTo(const PathPose& pose) {
    const PathPose here = Express(path->Tree(), pose, PathNode());
    Matrix4 m = Matrix4::Identity();
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            m[4 * column + row] =
                static_cast<float>(here.orientation[static_cast<std::size_t>(3 * column + row)]);
        }
        m[12 + column] = static_cast<float>(here.position[static_cast<std::size_t>(column)]);
    }
    camera = Camera(m);
}

void Flight::PlayPath(std::optional<double> frameRate) {
    if (path == nullptr || path->Keys().empty()) {
        return;
    }
    JumpToFirstKey();
    playing = true;
    pathRate = frameRate;
    pathFrames = 0;
    pathTime = path->StartTime();
}

bool Flight::SteerAlongPath(const FrameStep& step) {
    if (!(step.input == FrameInput{})) {
        return false;
    }
    // The first frame shows the first key; a frame rate counts whole frames, so that a frame
    // falls exactly on every key at a whole number of frames.
    if (pathRate) {
        pathTime = path->StartTime() + static_cast<double>(pathFrames) / *pathRate;
    } else if (pathFrames > 0) {
        pathTime += step.dt;
    }
    ++pathFrames;
    pathTime = std::min(pathTime, path->EndTime());
    SteerTo(path->PoseAt(pathTime));
    return pathTime < path->EndTime();
}

float Flight::Relax(float dt, float speed) {
    if (speed > 1.0f) {
        return 1.0f;
    }
    const float remaining = static_cast<float>(std::pow(RelaxPerSecond, static_cast<double>(dt)));
    return 1.0f + remaining * (speed - 1.0f);
}

float Flight::RelaxViewScale(float dt, float viewScale) {
    const float remaining =
        static_cast<float>(std::pow(ViewScaleRelaxPerSecond, static_cast<double>(dt)));
    return 1.0f + remaining * (viewScale - 1.0f);
}

FrameStep Flight::LiveStep(float dt, Controls& controls, const GraphicsContext& graphics) {
    // A size of 0 (a window shrunk away) would give no projection at all.
    return FrameStep{dt, controls.Take(), std::max(graphics.GetWidth(), 1),
                     std::max(graphics.GetHeight(), 1)};
}

void Flight::NoticeLimits(const GraphicsFrame& frame) {
    if (notices == nullptr) {
        return;
    }
    const NodeBuffer& buffer = tree.CurrentBuffer();
    if (!nodeLimitNoticed && buffer.general.Refused() + buffer.path.Refused() > 0) {
        nodeLimitNoticed = true;
        *notices << "Notice: this world needs more than the " << buffer.general.Capacity()
                 << " instance nodes a frame can hold; instances beyond them are not expanded."
                 << std::endl;
    }
    if (!frameLimitNoticed && frame.DroppedItems() + frame.DroppedMatrices() > 0) {
        frameLimitNoticed = true;
        const bool matrices = frame.DroppedMatrices() > 0;
        *notices << "Notice: this world needs more than the "
                 << (matrices ? frame.Limits().matrices : frame.Limits().items)
                 << (matrices ? " placed models" : " draw items")
                 << " a frame can hold; what does not fit is not drawn." << std::endl;
    }
}

void Flight::Advance(float dt, Controls& controls, GraphicsContext& graphics) {
    Advance(LiveStep(dt, controls, graphics), graphics);
}

void Flight::Advance(const FrameStep& step, GraphicsContext& graphics) {
    const float dt = step.dt;
    if (playing) {
        const bool input = !(step.input == FrameInput{});
        playing = SteerAlongPath(step);
        if (input) {
            Controls::Apply(step.input, dt, camera, speed);
        }
    } else {
        Controls::Apply(step.input, dt, camera, speed);
    }

    // The slot's frame, if any, was emptied when the render thread released it.
    if (!frameSlots[slot]) {
        frameSlots[slot] = std::make_unique<GraphicsFrame>(GraphicsFrame::explorerCapacities,
                                                           GraphicsFrame::explorerLimits);
    }
    GraphicsFrame* frame = frameSlots[slot].get();
    const Matrix4 view = camera.View();
    frame->SetLight(view * light);
    frame->SetUp(view * up);
    frame->SetLook(look);
    viewScale = RelaxViewScale(dt, viewScale);
    frame->SetViewScale(viewScale);

    const float aspect = static_cast<float>(step.width) / static_cast<float>(step.height);
    const Matrix4 projection =
        Matrix4::Perspective(FieldOfViewDegrees, aspect, NearPlane, FarPlane);

    // Versions are chosen, as the culling culls, for the pixels the picture is drawn with.
    frame->SetFocalPixels(
        simplification ? FocalPixels(projection, graphics.GetWidth(), graphics.GetHeight()) : 0.0f);

    CameraNodeCandidate candidate;
    RenderParameters parameters{frame, projection, NearW};
    reach.Update(tree.World());
    ExpansionContext context{&candidate, &parameters, &reach, stop};
    {
        GraphicsFrame::ExclusiveFill fill(*frame);
        tree.Update(view, &context);
    }
    NoticeLimits(*frame);
    // Culled for the pixels the picture is drawn with: a replay drawn off-screen at another size
    // keeps the recorded steps' proportions but not their size.
    lastCulling = occlusionCulling
                      ? culling.Cull(*frame, projection, graphics.GetWidth(), graphics.GetHeight())
                      : OcclusionCulling::Figures{};

    graphics.RenderFrame(frame, projection);

    const Matrix4 r = tree.Reroot(candidate.node);
    light = Normalize4(r * light);
    up = Normalize4(r * up);
    camera = Camera(Multiply(r, camera.CameraToNode()));
    const float m = static_cast<float>(std::abs(CharacteristicRoots(r)[0]));
    speed = Relax(dt, speed * m);
    // The surroundings keep their size in the new units, then settle to the new instance's.
    viewScale *= m;

    // Waits until the render thread has drawn the frame handed over last iteration, as deleting
    // it would, so the loop stays at most one frame ahead.
    slot = (slot + 1) % 2;
    if (frameSlots[slot]) {
        frameSlots[slot]->Clear();
    }
}
