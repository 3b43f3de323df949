/*
 * These tests register listeners in a list, fire events at them and check that destroying a
 * listener takes it out again. Firing walks the list under the source's mutex, so code that adds
 * or removes listeners while another thread fires must hold that mutex as well.
 */
#include "foundation/Connection.h"
#include "foundation/Mutex.h"
#include "foundation/PotentialObject.h"
#include "foundation/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

namespace {

using Listener = EventDetails::Connection<void(int)>;

// A minimal event source with the locking discipline every source follows.
struct Source {
    void Fire(int event) {
        ScopedLock hold(mutex);
        EventDetails::Fire<void(int)>(listeners, event);
    }
    Mutex mutex;
    Listener::List listeners;
};

}  // namespace

TEST(ConnectionTest, ListenersRunInRegistrationOrderUntilDestroyed) {
    Source source;
    std::vector<int> calls;
    {
        // Event 1 yields 11 and then 21. Both listeners leave the list at the end of this block,
        // so event 2 adds nothing.
        Listener first(source.listeners, [&](int e) { calls.push_back(10 + e); });
        Listener second(source.listeners, [&](int e) { calls.push_back(20 + e); });
        source.Fire(1);
    }
    source.Fire(2);
    EXPECT_EQ(calls, (std::vector<int>{11, 21}));
    EXPECT_TRUE(source.listeners.empty());
}

TEST(ConnectionTest, EmptyListenerStopsTheWalkAndReleasesTheMutex) {
    Source source;
    int later = 0;
    Listener empty(source.listeners, nullptr);
    Listener after(source.listeners, [&](int) { ++later; });
    // Calling the empty function throws out of the walk before the second listener is reached, and
    // unwinding releases the scoped lock.
    EXPECT_THROW(source.Fire(1), std::bad_function_call);
    EXPECT_EQ(later, 0);
    EXPECT_FALSE(source.mutex.IsLocked());
}

TEST(ConnectionTest, ListenersComeAndGoWhileAnotherThreadFires) {
    Source source;
    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    Thread firer("firer", [&] {
        while (!stop) {
            source.Fire(1);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // Separates the listener's lifetime from the scope, so that construction and destruction
        // can each happen under the mutex.
        PotentialObject<Listener> connection;
        source.mutex.Lock();
        connection.Construct(source.listeners, [&](int e) { calls += e; });
        source.mutex.Unlock();
        source.mutex.Lock();
        connection.Destroy();
        source.mutex.Unlock();
    }
    stop = true;
    firer.Join();
    EXPECT_TRUE(source.listeners.empty());
}
