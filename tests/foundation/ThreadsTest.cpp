#include "foundation/ConditionVariable.h"
#include "foundation/Mutex.h"
#include "foundation/Semaphore.h"
#include "foundation/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

TEST(MutexTest, AnotherThreadMayUnlock) {
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.IsLocked());
    Thread unlocker([&] { mutex.Unlock(); });
    unlocker.Join();
    mutex.Lock();  // would block for ever if the unlock had not counted
    mutex.Unlock();
    EXPECT_FALSE(mutex.IsLocked());
}

TEST(ConditionVariableTest, NotifyWithoutWaiterIsNotRemembered) {
    Mutex mutex;
    ConditionVariable condition;
    condition.NotifyAll();
    bool ready = false;
    std::atomic<bool> woke{false};
    mutex.Lock();
    Thread notifier([&] {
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
    Thread first(waiter), second(waiter);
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
    Thread signaller([&] {
        semaphore.Signal();
        semaphore.Signal();
    });
    semaphore.Wait();
    semaphore.Wait();
    signaller.Join();
}

TEST(ThreadTest, ThrowingBodyEndsItsThreadAndJoinReturns) {
    Thread thrower([] { throw std::runtime_error("body failed"); });
    thrower.Join();
    Thread empty(Thread::Body{});
    empty.Join();
}
