#pragma once

#include <atomic>
#include <cstdint>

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
    // Bumped by every notify; a waiter sleeps on its futex until it changes. Waiting needs no
    // lock of its own, so a woken thread contends only for the caller's mutex.
    std::atomic<std::uint32_t> generation{0};
    // Threads inside Wait and not yet woken: a notify with none makes no system call.
    std::atomic<int> waiters{0};
};
