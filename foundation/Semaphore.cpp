/*
 * Blocks takers on a condition variable until the count is positive; the mutex guards the count,
 * and each accepted signal wakes one waiter.
 */
#include "foundation/Semaphore.h"

Semaphore::Semaphore(int initialCount) : count(initialCount) {}

void Semaphore::Wait() {
    std::unique_lock lock(state);
    positive.wait(lock, [this] { return count > 0; });
    --count;
}

void Semaphore::Signal() {
    {
        std::lock_guard lock(state);
        if (count >= maximumCount) {
            return;
        }
        ++count;
    }
    positive.notify_one();
}
