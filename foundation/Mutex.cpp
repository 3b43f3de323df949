#include "foundation/Mutex.h"

void Mutex::Lock() {
    std::unique_lock guard(state);
    released.wait(guard, [this] { return !locked; });
    locked = true;
}

void Mutex::Unlock() {
    // Notified under `state`: the thread that takes the mutex next may destroy it at once (a
    // frame deleted right after the render thread releases it), so nothing may touch it after
    // `state` is released.
    std::lock_guard guard(state);
    locked = false;
    released.notify_one();
}

bool Mutex::IsLocked() const {
    std::lock_guard guard(state);
    return locked;
}
