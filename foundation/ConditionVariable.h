#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class Mutex;

// Waits on a Mutex. Every wake-up is NotifyAll. A notify that follows Wait's release of the
// mutex is never lost, a notify with no waiter is not remembered, and there are no spurious
// wake-ups; a woken waiter may still find its condition consumed by another, so callers
// re-test their predicate.
class ConditionVariable {
public:
    ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    // The caller holds `mutex`; it is released while waiting and held again on return.
    void Wait(Mutex& mutex);
    void NotifyAll();

private:
    std::mutex guard;
    std::condition_variable wake;
    std::uint64_t generation = 0;
    int waiters = 0;
};
