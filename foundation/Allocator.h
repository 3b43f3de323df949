#pragma once

#include <cstddef>

// Where objects charged against a budget, or commands of a ring, get their memory. Never
// deleted through this interface.
class Allocator {
public:
    virtual void* Allocate(std::size_t size) = 0;
    virtual void Free(void* pointer) = 0;

protected:
    ~Allocator() = default;
};

// Marks allocators whose two operations may be called from any thread.
class ThreadSafeAllocator : public Allocator {
protected:
    ~ThreadSafeAllocator() = default;
};
