#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/ConditionVariable.h"
#include "foundation/FIFOAllocator.h"
#include "foundation/Mutex.h"
#include "foundation/Thread.h"

// Carries commands from any number of producer threads to the one thread that runs Run(),
// which executes them strictly in the order they were enqueued. Commands live in a fixed ring
// buffer and the queue itself is a fixed ring of pointers, so enqueueing never touches the
// heap; a producer blocks while the ring or the queue is full, which lets a stalled render
// thread stall its producers instead of growing memory.
class CommandQueue {
public:
    // Constructed in place in the queue's buffer and destroyed there after Execute; never
    // deleted. The destructor is where a command releases what it holds.
    class Command {
    public:
        virtual ~Command() = default;
        virtual void Execute() = 0;
    };

    // The graphics contexts' sizes: 100 commands waiting, 20000 bytes of commands.
    static constexpr int contextCapacity = 100;
    static constexpr std::size_t contextBufferBytes = 20000;

    // Without an own thread, the owner must have some thread call Run() before the queue is
    // destroyed: the destructor waits for Run to drain the queue.
    CommandQueue(int capacity, std::size_t bufferBytes, bool startOwnThread);
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;
    // Runs every command still queued, then returns. Never call it on the thread that runs Run.
    virtual ~CommandQueue();

    // Constructs a C from `args` in the buffer and queues it. Commands of concurrent producers
    // run in the order in which the producers got here; the construction itself happens in
    // that order too, under the push lock. Throws OutOfMemory for a command larger than the
    // buffer; an exception from C's constructor reaches the caller and the queue goes on.
    template <class C, class... Args>
    void Enqueue(Args&&... args);

    // The consumer loop: executes commands until the destructor's stop marker. A command that
    // throws is reported on standard error and the loop goes on, so the frames behind it are
    // still released.
    void Run();

private:
    // Fills the block of a command whose constructor threw: the block is already taken from
    // the ring and may only be released in ring order, by Run.
    class NothingCommand final : public Command {
    public:
        void Execute() override {}
    };

    // A blocking FIFO of command pointers with a fixed capacity; null is the stop marker.
    class BoundedQueue {
    public:
        explicit BoundedQueue(int capacity);
        void Push(Command* command);
        Command* Pop();

    private:
        // Lock order: `lock` only; both conditions are waited on with it.
        Mutex lock;
        ConditionVariable notEmpty;
        ConditionVariable notFull;
        std::vector<Command*> slots;
        int capacity;
        int first = 0;
        int count = 0;
    };

    FIFOAllocator buffer;
    BoundedQueue queue;
    std::unique_ptr<Thread> ownThread;
    Mutex stopLock;
    ConditionVariable stopped;
    bool runEnded = false;
    // Held across allocating and queueing one command, so buffer order is queue order, which
    // the ring's free-the-oldest rule needs.
    Mutex pushLock;
};

template <class C, class... Args>
void CommandQueue::Enqueue(Args&&... args) {
    static_assert(std::is_base_of_v<Command, C>, "only commands can be queued");
    static_assert(alignof(C) <= FIFOAllocator::unitBytes, "the ring cannot align this command");
    ScopedLock hold(pushLock);
    void* storage = buffer.Allocate(sizeof(C));
    Command* command = nullptr;
    try {
        command = new (storage) C(std::forward<Args>(args)...);
    } catch (...) {
        queue.Push(new (storage) NothingCommand);
        throw;
    }
    queue.Push(command);
}
