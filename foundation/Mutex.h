#pragma once

#include <condition_variable>
#include <mutex>

// A non-recursive lock that any thread may unlock, not only the one that locked it: frames
// are locked by the thread that hands them over and unlocked by the render thread. A thread
// that locks it twice blocks for ever.
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    bool IsLocked() const;

private:
    mutable std::mutex state;
    std::condition_variable released;
    bool locked = false;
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
