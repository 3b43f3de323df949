#pragma once

#include "exploration/Controls.h"
#include "platform/KeyboardInput.h"
#include "platform/MouseInput.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>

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

    // Throws GeneralException, without starting the frame thread, if the world has no symbols.
    Vantorel(WorldDefinition* world, GraphicsContext* graphics, KeyboardInput* keyboard,
             MouseInput* mouse);
    // As above, with the clock that times frames and the streams for the "FPS: " and "Error: "
    // lines.
    Vantorel(WorldDefinition* world, GraphicsContext* graphics, KeyboardInput* keyboard,
             MouseInput* mouse, Clock clock, std::ostream& report, std::ostream& errors);
    // Stops the frame thread after its current frame and joins it.
    ~Vantorel();
    Vantorel(const Vantorel&) = delete;
    Vantorel& operator=(const Vantorel&) = delete;

private:
    // The frame thread's body.
    void Run();
    void RunFrames();

    Controls controls;
    std::atomic<bool> stopRequested = false;
    std::unique_ptr<Thread> thread;
    WorldDefinition* world;
    GraphicsContext* graphics;
    KeyboardInput* keyboard;
    MouseInput* mouse;
    Clock clock;
    std::ostream& report;
    std::ostream& errors;
};
