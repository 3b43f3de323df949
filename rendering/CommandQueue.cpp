/*
 * Moves command pointers through a bounded ring to one consumer loop, which executes each command,
 * destroys it and frees its block, in that order. Shutdown is a handshake: the destructor pushes a
 * null pointer, Run leaves its loop on it and sets runEnded, and only then are the members torn
 * down.
 */
#include "rendering/CommandQueue.h"

#include "foundation/Check.h"

#include <exception>
#include <iostream>

CommandQueue::BoundedQueue::BoundedQueue(int capacity)
    : slots(static_cast<std::size_t>(capacity)), capacity(capacity) {
    TESSARY_CHECK(capacity >= 1, capacity);
}

void CommandQueue::BoundedQueue::Push(Command* command) {
    ScopedLock hold(lock);
    while (count == capacity) {
        notFull.Wait(lock);
    }
    slots[static_cast<std::size_t>((first + count) % capacity)] = command;
    ++count;
    if (count == 1) {
        notEmpty.NotifyAll();
    }
}

CommandQueue::Command* CommandQueue::BoundedQueue::Pop() {
    ScopedLock hold(lock);
    while (count == 0) {
        notEmpty.Wait(lock);
    }
    Command* command = slots[static_cast<std::size_t>(first)];
    first = (first + 1) % capacity;
    --count;
    // Only the step from full to one free slot signals, for example from 100 to 99 at capacity
    // 100. Later pops stay silent, so every blocked producer has to be woken here.
    if (count == capacity - 1) {
        notFull.NotifyAll();
    }
    return command;
}

CommandQueue::CommandQueue(int capacity, std::size_t bufferBytes, bool startOwnThread)
    : buffer(bufferBytes, true), queue(capacity) {
    if (startOwnThread) {
        ownThread = std::make_unique<Thread>("commands", [this] { Run(); });
    }
}

CommandQueue::~CommandQueue() {
    // Run takes stopLock only after its loop, so holding it across a Push that blocks on a full
    // queue cannot stall the draining.
    ScopedLock hold(stopLock);
    queue.Push(nullptr);
    while (!runEnded) {
        stopped.Wait(stopLock);
    }
    if (ownThread) {
        ownThread->Join();
    }
}

void CommandQueue::Run() {
    for (Command* command = queue.Pop(); command != nullptr; command = queue.Pop()) {
        try {
            command->Execute();
        } catch (const std::exception& error) {
            std::cerr << "Error: " << error.what() << std::endl;
        } catch (...) {
            std::cerr << "Error: unknown exception in a render command" << std::endl;
        }
        command->~Command();
        buffer.Free(command);
    }
    ScopedLock hold(stopLock);
    runEnded = true;
    stopped.NotifyAll();
}
