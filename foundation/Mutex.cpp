#include "foundation/Mutex.h"

void Mutex::Lock() {
    int seen = unlocked;
    if (state.compare_exchange_strong(seen, locked, std::memory_order_acquire)) {
        return;
    }
    // From here on the lock is marked as waited for, so the unlocker knows to wake someone.
    if (seen != lockedWithWaiters) {
        seen = state.exchange(lockedWithWaiters, std::memory_order_acquire);
    }
    while (seen != unlocked) {
        state.wait(lockedWithWaiters, std::memory_order_relaxed);
        seen = state.exchange(lockedWithWaiters, std::memory_order_acquire);
    }
}

void Mutex::Unlock() {
    // The next owner may destroy the mutex as soon as `state` is released (a frame deleted
    // right after the render thread unlocks it): the wake-up only passes the address to the
    // kernel and reads nothing of the object.
    if (state.exchange(unlocked, std::memory_order_release) == lockedWithWaiters) {
        state.notify_one();
    }
}

bool Mutex::IsLocked() const {
    return state.load(std::memory_order_acquire) != unlocked;
}
