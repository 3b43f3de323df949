#include "foundation/ConditionVariable.h"

#include <climits>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "foundation/Mutex.h"

namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the kernel sees the generation as a plain 32-bit word");

// Sleeps while `word` holds `expected`; may return early, so callers test the word again.
void SleepWhile(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected,
            nullptr, nullptr, 0);
}

void WakeAll(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX,
            nullptr, nullptr, 0);
}

}  // namespace

void ConditionVariable::Wait(Mutex& mutex) {
    // Counting in and reading the generation before the caller's mutex is released: a
    // notifier that takes the mutex after us bumps the generation after our read, and its
    // look at the count of waiters (sequentially consistent with our count) sees us.
    waiters.fetch_add(1);
    const std::uint32_t waitingFor = generation.load();
    mutex.Unlock();
    while (generation.load(std::memory_order_acquire) == waitingFor) {
        SleepWhile(generation, waitingFor);
    }
    // Counted out only once woken: a notify that bumped the generation just before we read
    // it must not take our place in the count, or the notify meant for us would find none.
    waiters.fetch_sub(1);
    mutex.Lock();
}

void ConditionVariable::NotifyAll() {
    generation.fetch_add(1);
    if (waiters.load() > 0) {
        WakeAll(generation);
    }
}
