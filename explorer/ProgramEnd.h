#pragma once

#include "foundation/ConditionVariable.h"
#include "foundation/Mutex.h"

#include <atomic>

// How a run of the explorer ends: the thread that started it waits until any other thread (the
// window's, on Escape or the close box; the render thread, once a batch's last frame is done)
// asks it to quit, and a run whose pictures or files could not be written, or whose frame loop
// failed, says so in its exit code.
class ProgramEnd {
public:
    // Safe from any thread; a request made before the wait begins is not lost.
    void Quit();
    void Wait();

    // A picture or file the run was asked for could not be written, or the frame loop failed.
    void MarkFailed() { failed = true; }
    bool Failed() const { return failed; }

private:
    Mutex quitMutex;
    ConditionVariable quitCondition;
    bool quitRequested = false;  // guarded by quitMutex
    std::atomic<bool> failed{false};
};
