/*
 * Checks the condition before the deadline, so even zero seconds allows one try, and sleeps 10 ms
 * between tries.
 */
#include "Eventually.h"

#include <chrono>
#include <thread>

bool Eventually(const std::function<bool()>& condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
