#pragma once

#include <atomic>

// A non-recursive lock that any thread may unlock, not only the one that locked it: frames
// are locked by the thread that hands them over and unlocked by the render thread. A thread
// that locks it twice blocks for ever.
//
// The frame thread takes locks for every instance it draws, so an uncontended Lock and Unlock
// are one atomic operation each; only a contended lock sleeps, on the futex of `state`.
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    bool IsLocked() const;

private:
    static constexpr int unlocked = 0;
    static constexpr int locked = 1;
    static constexpr int lockedWithWaiters = 2;

    std::atomic<int> state{unlocked};
};

// Holds a Mutex for a scope, on every path out of it.
class ScopedLock {
public:
    explicit ScopedLock(Mutex& mutex) : mutex(mutex) { mutex.Lock(); }
    ~ScopedLock() { mutex.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Mutex& mutex;
};
