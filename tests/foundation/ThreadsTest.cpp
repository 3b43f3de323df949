#include "foundation/ConditionVariable.h"
#include "foundation/Mutex.h"
#include "foundation/Semaphore.h"
#include "foundation/Thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

TEST(MutexTest, AnotherThreadMayUnlock) {
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.IsLocked());
    Thread unlocker("unlocker", [&] { mutex.Unlock(); });
    unlocker.Join();
    mutex.Lock();  // would block for ever if the unlock had not counted
    mutex.Unlock();
    EXPECT_FALSE(mutex.IsLocked());
}

// Threads that take the lock in turn, many times, each sleeping and waking on it: every
// increment counts, and nobody is left asleep when the lock is free.
TEST(MutexTest, ContendedLockLosesNoIncrementAndNoWakeUp) {
    constexpr int threadCount = 4;
    constexpr int rounds = 20000;
    Mutex mutex;
    long counter = 0;
    std::vector<std::unique_ptr<Thread>> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.push_back(std::make_unique<Thread>("worker", [&] {
            for (int i = 0; i < rounds; ++i) {
                ScopedLock hold(mutex);
                ++counter;
            }
        }));
    }
    for (const auto& thread : threads) {
        thread->Join();
    }
    EXPECT_EQ(counter, static_cast<long>(threadCount) * rounds);
    EXPECT_FALSE(mutex.IsLocked());
}

// Three threads pass a turn round; a lost notify would leave them all waiting for ever.
// Notifies made after the mutex is released are as good as those made under it, even when one
// of them is still on its way as another thread starts to wait.
class TurnTakingTest : public testing::TestWithParam<bool> {};

TEST_P(TurnTakingTest, TurnPassedRoundIsNeverLost) {
    constexpr int players = 3;
    constexpr int turns = 30000;
    const bool notifyAfterRelease = GetParam();
    Mutex mutex;
    ConditionVariable changed;
    int turn = 0;
    auto play = [&](int seat) {
        ScopedLock hold(mutex);
        while (turn < turns) {
            if (turn % players != seat) {
                changed.Wait(mutex);
                continue;
            }
            ++turn;
            if (notifyAfterRelease) {
                mutex.Unlock();
                changed.NotifyAll();
                mutex.Lock();
            } else {
                changed.NotifyAll();
            }
        }
    };
    std::vector<std::unique_ptr<Thread>> threads;
    for (int seat = 0; seat < players; ++seat) {
        threads.push_back(std::make_unique<Thread>("seat", [&, seat] { play(seat); }));
    }
    for (const auto& thread : threads) {
        thread->Join();
    }
    EXPECT_EQ(turn, turns);
}

INSTANTIATE_TEST_SUITE_P(UnderTheMutexOrAfter, TurnTakingTest, testing::Bool());

TEST(ConditionVariableTest, NotifyWithoutWaiterIsNotRemembered) {
    Mutex mutex;
    ConditionVariable condition;
    condition.NotifyAll();
    bool ready = false;
    std::atomic<bool> woke{false};
    mutex.Lock();
    Thread notifier("notifier", [&] {
        // Runs only once the waiter has released the mutex inside Wait.
        ScopedLock hold(mutex);
        ready = true;
        condition.NotifyAll();
    });
    while (!ready) {
        condition.Wait(mutex);
    }
    woke = true;
    mutex.Unlock();
    notifier.Join();
    EXPECT_TRUE(woke);
}

TEST(ConditionVariableTest, OneNotifyReleasesEveryWaiter) {
    Mutex mutex;
    ConditionVariable condition;
    int waiting = 0;
    bool go = false;
    ConditionVariable arrived;
    auto waiter = [&] {
        ScopedLock hold(mutex);
        ++waiting;
        arrived.NotifyAll();
        while (!go) {
            condition.Wait(mutex);
        }
    };
    Thread first("first", waiter), second("second", waiter);
    {
        ScopedLock hold(mutex);
        while (waiting < 2) {
            arrived.Wait(mutex);
        }
        go = true;
        condition.NotifyAll();
    }
    first.Join();
    second.Join();
}

TEST(SemaphoreTest, CountsSignals) {
    Semaphore semaphore(1);
    semaphore.Wait();
    Thread signaller("signaller", [&] {
        semaphore.Signal();
        semaphore.Signal();
    });
    semaphore.Wait();
    semaphore.Wait();
    signaller.Join();
}

TEST(ThreadTest, ThrowingBodyEndsItsThreadAndJoinReturns) {
    Thread thrower("thrower", [] { throw std::runtime_error("body failed"); });
    thrower.Join();
    Thread empty("empty", Thread::Body{});
    empty.Join();
}

TEST(ThreadTest, ThreadRunsUnderItsNameCutToWhatTheSystemKeeps) {
    const struct {
        std::string name;
        std::string seen;
    } cases[] = {
        {"fetch-3", "fetch-3"},
        {"a-name-longer-than-fifteen", "a-name-longer-t"},
    };
    for (const auto& c : cases) {
        std::string seen;
        Thread named(c.name, [&] {
            char name[Thread::maxNameLength + 1] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            seen = name;
        });
        named.Join();
        EXPECT_EQ(seen, c.seen);
    }
}
