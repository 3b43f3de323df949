#pragma once

#include <atomic>
#include <thread>
#include <vector>

// Threads that spin for as long as the object lives, so that what a test starts meanwhile
// competes for the processor as on a busy machine.
class BusyLoops {
public:
    explicit BusyLoops(int count) {
        for (int i = 0; i < count; ++i) {
            loops.emplace_back([this] {
                while (running) {
                }
            });
        }
    }
    ~BusyLoops() {
        running = false;
        for (std::thread& loop : loops) {
            loop.join();
        }
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::atomic<bool> running{true};
    std::vector<std::thread> loops;
};
