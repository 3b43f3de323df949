#pragma once

#include "exploration/Controls.h"
#include "exploration/FrameStep.h"
#include "exploration/RandomSequence.h"
#include "exploration/WorldSwap.h"
#include "foundation/ConditionVariable.h"
#include "foundation/Mutex.h"
#include "platform/KeyboardInput.h"
#include "platform/MouseInput.h"
#include "rendering/Look.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

class CameraPath;
class Flight;
class GraphicsContext;
class Thread;
class WorldDefinition;

// The explorer core: flies a camera through a world on a frame thread of its own, driven by the
// keyboard and the mouse, and hands a frame per iteration to the graphics context.
class Vantorel {
public:
    // A monotonic tick counter and its ticks per second; the explorer uses the steady clock.
    struct Clock {
        std::function<std::int64_t()> now;
        std::int64_t frequency;

        static Clock Steady();
    };

    // A camera path flown with the explorer: followed from the first frame, its keys set and
    // played with K (a key at the view), Backspace (the last key removed), P (played from the
    // first key) and Home (back at the first key). Each change of its keys is told to
    // `changed`, and each frame built to `framed` if given, on the frame thread; neither may
    // throw. Given `playRate`, the path plays from the first frame, one frame of that rate per
    // frame, and the keys do nothing.
    struct PathFlying {
        CameraPath* path;
        std::function<void(const CameraPath&)> changed;
        std::optional<double> playRate;
        std::function<void(const Flight&)> framed;
    };

    // How the frames are drawn: the frame thread is under way once the constructor returns, so
    // what every frame written must have is given to the constructor.
    struct Drawing {
        // Not explicit, so that the default argument below can be written `{}`.
        Drawing(const Look& look = Look::ExplorerDefault(), bool simplification = true)
            : look(look), simplification(simplification) {}

        Look look;
        // Meshes small on screen in a simplified version, within half a pixel of the whole.
        bool simplification;
    };

    // Throws GeneralException, without starting the frame thread, if the world has no symbols.
    Vantorel(WorldDefinition* world, GraphicsContext* graphics, KeyboardInput* keyboard,
             MouseInput* mouse);
    // Called on the frame thread once an error has ended the frame loop and its "Error: " line
    // is written, so that the program does not go on without pictures.
    using FailureHandler = std::function<void()>;

    // As above, with the clock that times frames, the streams for the "FPS: " and "Error: "
    // lines, where a flight is recorded or replayed what decides each frame's step (not owned;
    // it must outlive this object), the seed of the random choice of productions and what to
    // do when the frame loop fails, and how the frames are drawn from the first on. Once `steps`
    // has no more frames, the frame thread builds none and waits to be stopped.
    Vantorel(WorldDefinition* world, GraphicsContext* graphics, KeyboardInput* keyboard,
             MouseInput* mouse, Clock clock, std::ostream& report, std::ostream& errors,
             FrameSteps* steps = nullptr, unsigned seed = RandomSequence::DefaultSeed,
             std::optional<PathFlying> pathFlying = std::nullopt, FailureHandler failed = {},
             const Drawing& drawing = {});
    // Stops the frame thread after its current frame and joins it.
    ~Vantorel();
    Vantorel(const Vantorel&) = delete;
    Vantorel& operator=(const Vantorel&) = delete;

    // The frame thread goes on in the swap's world from its next frame, with the viewer kept
    // where the world allows (Flight::ReplaceWorld); when it does not, one notice on the error
    // stream says why the flight starts again. A swap not yet taken up gives way to a newer
    // one, which then finds the symbols of the world flown through it. Throws
    // GeneralException for a world without symbols, which is not taken.
    void ReplaceWorld(WorldSwap swap);

    // Whether the frames leave out what is certainly hidden (on at the start); taken up from
    // the next frame. The pictures are the same either way.
    void SetOcclusionCulling(bool on) { occlusionCulling = on; }
    // How the frames are drawn from the next frame on.
    void SetLook(const Look& chosen);

private:
    // The frame thread's body.
    void Run();
    void RunFrames();
    void WaitForStop();
    void TakeUpSwap(Flight& flight);
    void OnPathKey(const KeyboardInput::KeyEvent& event);
    void TakeUpPathKeys(Flight& flight);

    Controls controls;
    // Set under stopLock, so that a frame thread waiting at the end of a flight wakes.
    std::atomic<bool> stopRequested = false;
    Mutex stopLock;
    ConditionVariable stopped;
    std::unique_ptr<Thread> thread;
    WorldDefinition* world;
    GraphicsContext* graphics;
    KeyboardInput* keyboard;
    MouseInput* mouse;
    Clock clock;
    std::ostream& report;
    std::ostream& errors;
    FrameSteps* steps;
    unsigned seed;
    FailureHandler failed;
    Mutex swapLock;
    std::optional<WorldSwap> pendingSwap;
    // The world flown since the last swap; the first world belongs to the caller.
    std::shared_ptr<WorldDefinition> swappedWorld;
    // The world flown before the last swap, until no frame in drawing holds its models.
    std::shared_ptr<WorldDefinition> retiredWorld;
    std::atomic<bool> occlusionCulling = true;
    const bool simplification;
    std::optional<PathFlying> pathFlying;
    // Path keys pressed on the input thread, for the frame thread to act on in order.
    Mutex pathKeyLock;
    std::vector<std::int32_t> pathKeys;
    Mutex lookLock;
    Look look;
};
