/*
 * Runs the explorer's frame loop on a thread of its own and carries requests from other threads
 * into it. The constructor starts the thread, which builds the flight and then, once per frame,
 * measures time, takes up a world swap, path keys and the look, and advances the flight. World
 * swaps, path keys and the look each wait behind a mutex of their own, held only for the
 * hand-over, so callers do not wait for a frame to be built. Stopping goes through an atomic flag
 * that the loop and the flight both see, and the destructor joins the thread before any member
 * goes.
 */
#include "exploration/Vantorel.h"

#include "exploration/CameraPath.h"
#include "exploration/Flight.h"
#include "foundation/Exceptions.h"
#include "foundation/Thread.h"
#include "rendering/GraphicsContext.h"
#include "world/WorldDefinition.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iostream>
#include <iterator>

namespace {

// Seconds between frame-rate reports, at least.
constexpr float ReportInterval = 1.0f;
constexpr const char* EmptyWorld = "WorldDefinition must have at least 1 symbol in it.";

}  // namespace

Vantorel::Clock Vantorel::Clock::Steady() {
    using Ticks = std::chrono::steady_clock::duration;
    // Ticks per second is the tick period inverted: a clock counting nanoseconds has the period
    // 1/1000000000, so the frequency is 1000000000.
    return {[] {
                return static_cast<std::int64_t>(
                    std::chrono::steady_clock::now().time_since_epoch().count());
            },
            static_cast<std::int64_t>(Ticks::period::den / Ticks::period::num)};
}

Vantorel::Vantorel(WorldDefinition* world, GraphicsContext* graphics, KeyboardInput* keyboard,
                   MouseInput* mouse)
    : Vantorel(world, graphics, keyboard, mouse, Clock::Steady(), std::cout, std::cerr) {}

Vantorel::Vantorel(WorldDefinition* world, GraphicsContext* graphics, KeyboardInput* keyboard,
                   MouseInput* mouse, Clock clock, std::ostream& report, std::ostream& errors,
                   FrameSteps* steps, unsigned seed, std::optional<PathFlying> pathFlying,
                   FailureHandler failed, const Drawing& drawing)
    : world(world),
      graphics(graphics),
      keyboard(keyboard),
      mouse(mouse),
      clock(std::move(clock)),
      report(report),
      errors(errors),
      steps(steps),
      seed(seed),
      failed(std::move(failed)),
      simplification(drawing.simplification),
      pathFlying(std::move(pathFlying)),
      look(drawing.look) {
    if (world->SymbolSet().empty()) {
        throw GeneralException(EmptyWorld);
    }
    // Started last, when every member is initialised: Run reads them at once, including those
    // declared after the thread itself.
    thread = std::make_unique<Thread>("frame", [this] { Run(); });
}

Vantorel::~Vantorel() {
    {
        ScopedLock hold(stopLock);
        // Set under the lock WaitForStop holds while it tests the flag; otherwise the notification
        // could fall between its test and its wait, and the join below would never return.
        stopRequested = true;
        stopped.NotifyAll();
    }
    // The frames in flight will never be seen: the render thread gives them back at its next
    // stopping point instead of finishing them, so the join waits for no frame of a huge world.
    graphics->DropFrames(true);
    thread->Join();
    graphics->DropFrames(false);
}

void Vantorel::ReplaceWorld(WorldSwap swap) {
    if (swap.world->SymbolSet().empty()) {
        throw GeneralException(EmptyWorld);
    }
    ScopedLock hold(swapLock);
    if (pendingSwap) {
        // The world flown is still the one before the pending swap: its symbols are found
        // through the pending world, which is kept until then.
        swap.nameOf = std::move(pendingSwap->nameOf);
        // Example: world A is flown, B is pending and C arrives. A symbol of A is mapped to B,
        // then from B to C, and is null if either step finds none. The old swap moves into the
        // function, so B lives as long as the function does, and the name lookup stays the one
        // made for A's symbols.
        swap.counterpart = [through = std::move(*pendingSwap),
                            then = std::move(swap.counterpart)](const Symbol* symbol) {
            Symbol* between = through.counterpart(symbol);
            return between != nullptr ? then(between) : nullptr;
        };
    }
    pendingSwap = std::move(swap);
}

void Vantorel::SetLook(const Look& chosen) {
    ScopedLock hold(lookLock);
    look = chosen;
}

void Vantorel::TakeUpSwap(Flight& flight) {
    std::optional<WorldSwap> swap;
    {
        ScopedLock hold(swapLock);
        // Taking the swap empties the pending slot in the same step, so each swap is taken up once
        // and a later one starts afresh.
        swap.swap(pendingSwap);
    }
    if (!swap) {
        return;
    }
    // Read before the replacement, since the notice names the symbol of the world being left.
    const Symbol* top = flight.Tree().TopSymbol();
    if (!flight.ReplaceWorld(swap->world.get(), swap->counterpart)) {
        errors << "Notice: the reloaded world has no symbol '" << swap->nameOf(top)
               << "', where the flight was; it starts again at the start." << std::endl;
    }
    // The frame drawn now may hold the old world's models: it goes after the next frame.
    retiredWorld = std::move(swappedWorld);
    swappedWorld = std::move(swap->world);
}

void Vantorel::OnPathKey(const KeyboardInput::KeyEvent& event) {
    constexpr std::int32_t pathKeyCodes[] = {KeyboardInput::K, KeyboardInput::Backspace,
                                             KeyboardInput::P, KeyboardInput::Home};
    // A path rendered frame for frame takes no keys, as a replay takes no input.
    if (!pathFlying || pathFlying->playRate || !event.pressed ||
        std::find(std::begin(pathKeyCodes), std::end(pathKeyCodes), event.key) ==
            std::end(pathKeyCodes)) {
        return;
    }
    ScopedLock hold(pathKeyLock);
    pathKeys.push_back(event.key);
}

void Vantorel::TakeUpPathKeys(Flight& flight) {
    std::vector<std::int32_t> pressed;
    {
        ScopedLock hold(pathKeyLock);
        // The whole batch is taken under the lock and acted on outside it, so the input thread is
        // not held up while keys are handled or the path's change is reported.
        pressed.swap(pathKeys);
    }
    CameraPath& path = *pathFlying->path;
    for (const std::int32_t key : pressed) {
        if (flight.PathNode() == PathTree::None) {
            // The world was replaced under the path: it is no longer followed.
            continue;
        }
        if (key == KeyboardInput::K) {
            if (!path.AddKey(flight.PathNode(), flight.GetCamera())) {
                errors << "Notice: this view lies too many levels from the last key to fly "
                          "between them; set a key between them first."
                       << std::endl;
                continue;
            }
            pathFlying->changed(path);
        } else if (key == KeyboardInput::Backspace) {
            if (path.RemoveLastKey()) {
                pathFlying->changed(path);
            }
        } else if (key == KeyboardInput::P) {
            flight.PlayPath();
        } else if (key == KeyboardInput::Home && !path.Keys().empty()) {
            flight.StopPath();
            flight.JumpToFirstKey();
        }
    }
}

void Vantorel::WaitForStop() {
    ScopedLock hold(stopLock);
    // Tested in a loop, as a condition variable may wake without a notification and the stop may
    // already have been requested.
    while (!stopRequested) {
        stopped.Wait(stopLock);
    }
}

void Vantorel::Run() {
    try {
        RunFrames();
    } catch (const std::exception& e) {
        // Everything the loop owned is gone by now: listeners, tree and frames.
        errors << "Error: " << e.what() << std::endl;
        // The handler is optional, and calling an empty std::function would throw out of the
        // thread's body.
        if (failed) {
            failed();
        }
    }
}

void Vantorel::RunFrames() {
    // The connections are declared before the flight, so they outlive it and go when this function
    // is left, by return or by exception.
    KeyboardInput::KeyListenerConnection keyListener(keyboard,
                                                     [this](const KeyboardInput::KeyEvent& event) {
                                                         controls.OnKey(event);
                                                         OnPathKey(event);
                                                     });
    MouseInput::MoveListenerConnection moveListener(
        mouse, [this](const MouseInput::MoveEvent& event) { controls.OnMouseMove(event); });

    Flight flight(world, Flight::GeneralPoolCapacity, seed, &errors);
    flight.StopWhen(&stopRequested);
    if (pathFlying) {
        flight.FollowPath(pathFlying->path);
        if (pathFlying->playRate) {
            flight.PlayPath(pathFlying->playRate);
        }
    }
    float fpsTime = 0.0f;
    std::int32_t fpsFrames = 0;
    std::int64_t last = clock.now();

    while (!stopRequested) {
        const std::int64_t now = clock.now();
        // Divided in double and narrowed afterwards: 16000000 ticks at 1000000000 per second give
        // 0.016.
        const float dt = static_cast<float>(static_cast<double>(now - last) /
                                            static_cast<double>(clock.frequency));
        fpsFrames += 1;
        last = now;
        fpsTime += dt;
        // With frames of 0.25 s, four add up to exactly 1 and do not report; the fifth makes 1.25,
        // and 5 / 1.25 reports 4.
        if (fpsTime > ReportInterval) {
            report << "FPS: " << static_cast<float>(fpsFrames) / fpsTime << std::endl;
            fpsTime = 0.0f;
            fpsFrames = 0;
        }
        // The clock times the frame-rate report whatever the flight's own time steps are.
        FrameStep step = Flight::LiveStep(dt, controls, *graphics);
        if (steps != nullptr && !steps->Next(step)) {
            WaitForStop();
            break;
        }
        // Swaps come before path keys, so a key is judged by whether the path still has a node in
        // the world now flown.
        TakeUpSwap(flight);
        if (pathFlying) {
            TakeUpPathKeys(flight);
        }
        flight.SetOcclusionCulling(occlusionCulling);
        flight.SetSimplification(simplification);
        {
            ScopedLock hold(lookLock);
            flight.SetLook(look);
        }
        flight.Advance(step, *graphics);
        if (pathFlying && pathFlying->framed) {
            pathFlying->framed(flight);
        }
        // Released only after the advance: in the frame that takes up a swap, the world just left
        // stays alive until that frame has been handled.
        retiredWorld.reset();
    }
}
