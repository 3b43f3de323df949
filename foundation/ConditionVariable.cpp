#include "foundation/ConditionVariable.h"

#include "foundation/Mutex.h"

void ConditionVariable::Wait(Mutex& mutex) {
    std::unique_lock lock(guard);
    ++waiters;
    const std::uint64_t waitingFor = generation;
    // Releasing the caller's mutex while `guard` is held means a notifier that took the
    // mutex after us must also take `guard` after us, so it sees this waiter.
    mutex.Unlock();
    wake.wait(lock, [&] { return generation != waitingFor; });
    lock.unlock();
    mutex.Lock();
}

void ConditionVariable::NotifyAll() {
    std::lock_guard lock(guard);
    if (waiters > 0) {
        waiters = 0;
        ++generation;
        wake.notify_all();
    }
}
