#include "foundation/Mutex.h"

void Mutex::Lock() {
    std::unique_lock guard(state);
    released.wait(guard, [this] { return !locked; });
    locked = true;
}

void Mutex::Unlock() {
    {
        std::lock_guard guard(state);
        locked = false;
    }
    released.notify_one();
}

bool Mutex::IsLocked() const {
    std::lock_guard guard(state);
    return locked;
}
