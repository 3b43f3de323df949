#pragma once

#include <condition_variable>
#include <mutex>

// A counting semaphore with the system-wide maximum count.
class Semaphore {
public:
    static constexpr int maximumCount = 99999;

    explicit Semaphore(int initialCount);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Wait();
    // Raising the count past the maximum is a caller error and is ignored, as the OS does.
    void Signal();

private:
    std::mutex state;
    std::condition_variable positive;
    int count;
};
