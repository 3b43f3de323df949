/*
 * Checks that a command queue runs its commands in the order they were pushed, finishes them
 * before it is destroyed, makes producers wait when it is full, and survives commands that throw.
 * Commands take numbered tickets when built and write them to a journal when run, so the right
 * order reads 0, 1, 2 and so on. Where a test passes true as the last constructor argument, the
 * queue runs commands without further help; with false, the test calls Run on a thread of its own.
 * The journal is compared only after the queue is gone.
 */
#include "rendering/CommandQueue.h"

#include "foundation/ConditionVariable.h"
#include "foundation/Mutex.h"
#include "foundation/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// What the commands of one test saw, in the order they ran.
struct Journal {
    // Not guarded by a lock: commands append to it as they run, and the tests read it only after
    // the queue has been destroyed.
    std::vector<int> executed;
    std::atomic<int> nextTicket{0};
    int destroyed = 0;
};

// Takes a ticket when it is constructed (under the push lock), so the tickets give the order in
// which producers got the lock.
class TicketCommand : public CommandQueue::Command {
public:
    explicit TicketCommand(Journal& journal) : journal(journal), ticket(journal.nextTicket++) {}
    ~TicketCommand() override { ++journal.destroyed; }
    void Execute() override { journal.executed.push_back(ticket); }

private:
    Journal& journal;
    int ticket;
};

// Holds the render thread in its first command until the test opens it.
struct Gate {
    // Guards both flags. The waits recheck their flag in a loop, so a notification sent before the
    // wait began, or a wake without cause, does no harm.
    Mutex lock;
    ConditionVariable changed;
    bool entered = false;
    bool open = false;

    // Runs inside the command: it first reports that the command has started, then blocks whatever
    // thread is executing the queue.
    void WaitForOpen() {
        ScopedLock hold(lock);
        entered = true;
        changed.NotifyAll();
        while (!open) {
            changed.Wait(lock);
        }
    }
    void WaitUntilEntered() {
        ScopedLock hold(lock);
        while (!entered) {
            changed.Wait(lock);
        }
    }
    void Open() {
        ScopedLock hold(lock);
        open = true;
        changed.NotifyAll();
    }
};

// Holds only a reference, so the gate has to outlive the queue; the test declares it first.
class GateCommand : public CommandQueue::Command {
public:
    explicit GateCommand(Gate& gate) : gate(gate) {}
    void Execute() override { gate.WaitForOpen(); }

private:
    Gate& gate;
};

std::vector<int> Sequence(int count) {
    std::vector<int> sequence;
    for (int i = 0; i < count; ++i) {
        sequence.push_back(i);
    }
    return sequence;
}

}  // namespace

TEST(CommandQueueTest, TwoProducersRunInTheOrderTheyGotThePushLock) {
    constexpr int perProducer = 500;
    Journal journal;
    {
        // The inner block destroys the queue before the checks, which makes sure that all 1000
        // commands have run. Both producers are joined inside it, while the queue they push to
        // still exists.
        CommandQueue queue(CommandQueue::contextCapacity, CommandQueue::contextBufferBytes, true);
        auto produce = [&] {
            for (int i = 0; i < perProducer; ++i) {
                queue.Enqueue<TicketCommand>(journal);
            }
        };
        Thread first("first", produce);
        Thread second("second", produce);
        first.Join();
        second.Join();
    }
    EXPECT_EQ(journal.executed, Sequence(2 * perProducer));
    EXPECT_EQ(journal.destroyed, 2 * perProducer);
}

TEST(CommandQueueTest, DestructionRunsEveryQueuedCommandFirst) {
    Journal journal;
    Gate gate;
    auto queue = std::make_unique<CommandQueue>(CommandQueue::contextCapacity,
                                                CommandQueue::contextBufferBytes, true);
    queue->Enqueue<GateCommand>(gate);
    // Once the gate command is running, nothing behind it can start, so the 50 tickets pile up in
    // the queue.
    gate.WaitUntilEntered();
    for (int i = 0; i < 50; ++i) {
        queue->Enqueue<TicketCommand>(journal);
    }
    // Must come before the reset: destruction waits for the queued commands, and the first of them
    // would never end behind a closed gate.
    gate.Open();
    queue.reset();
    EXPECT_EQ(journal.executed, Sequence(50));
    EXPECT_EQ(journal.destroyed, 50);
}

TEST(CommandQueueTest, TheHundredAndFirstEnqueueWaitsForTheRenderThread) {
    constexpr int capacity = CommandQueue::contextCapacity;
    Journal journal;
    // Nothing runs the commands yet, so filling the queue to its capacity leaves it full and the
    // next push has to wait.
    auto queue = std::make_unique<CommandQueue>(capacity, CommandQueue::contextBufferBytes, false);
    for (int i = 0; i < capacity; ++i) {
        queue->Enqueue<TicketCommand>(journal);
    }
    std::atomic<bool> returned{false};
    Thread producer("producer", [&] {
        queue->Enqueue<TicketCommand>(journal);
        returned = true;
    });
    // The extra command is built, taking its ticket, before it waits for room in the queue.
    while (journal.nextTicket < capacity + 1) {
        std::this_thread::yield();
    }
    // Gives a push that wrongly does not wait the time to return. On a slow machine the check may
    // miss such a fault, but it cannot fail for a queue that waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    Thread renderThread("renderThread", [&] { queue->Run(); });
    producer.Join();
    EXPECT_TRUE(returned);
    // Comes before the join, since Run is still serving the queue on that thread and the test
    // gives it no other signal to end.
    queue.reset();
    renderThread.Join();
    EXPECT_EQ(journal.executed, Sequence(capacity + 1));
}

TEST(CommandQueueTest, FailingCommandsDoNotStopTheQueue) {
    class ThrowingCommand : public CommandQueue::Command {
    public:
        void Execute() override { throw std::runtime_error("command failed"); }
    };
    class UnbuildableCommand : public CommandQueue::Command {
    public:
        UnbuildableCommand() { throw std::runtime_error("cannot build"); }
        void Execute() override { ADD_FAILURE() << "a command that was never built ran"; }
    };
    Journal journal;
    {
        CommandQueue queue(CommandQueue::contextCapacity, CommandQueue::contextBufferBytes, true);
        queue.Enqueue<TicketCommand>(journal);
        queue.Enqueue<ThrowingCommand>();
        // A constructor that throws does so inside Enqueue, so the exception reaches the producer.
        // The block already set aside for the command must not hold up those that follow.
        EXPECT_THROW(queue.Enqueue<UnbuildableCommand>(), std::runtime_error);
        // Enough to wrap the ring several times: its blocks must still be freed in order.
        for (int i = 0; i < 2000; ++i) {
            queue.Enqueue<TicketCommand>(journal);
        }
    }
    // One ticket from before the failures and 2000 from after them; the two failing commands take
    // none, so the sequence has no gap.
    EXPECT_EQ(journal.executed, Sequence(2001));
    EXPECT_EQ(journal.destroyed, 2001);
}
