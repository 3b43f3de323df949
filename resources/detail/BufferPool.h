#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>

#include "foundation/ConditionVariable.h"
#include "foundation/Mutex.h"

// Page-aligned buffers for whole files, within a byte budget charged with the file sizes of
// the buffers held: an acquirer waits for buffers to be released rather than fail. Released
// buffers are kept for reuse within what the budget leaves free.
//
// Its lock is taken alone or inside the fetcher's locks.
class BufferPool {
public:
    // A block and what the budget was charged for it; it travels with the read and the load
    // that hold it, so that no table of buffers is kept.
    struct Buffer {
        char* data = nullptr;
        std::int64_t chargedSize = 0;  // the file size
        std::size_t capacity = 0;
    };

    explicit BufferPool(std::int64_t budget);
    // Every buffer must have been released.
    ~BufferPool();
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;

    // Room for `size` bytes and a zero byte after them, in whole pages.
    static std::size_t LengthFor(std::int64_t size);

    // A buffer of at least `length` bytes charged `size`, once the budget has room for it. A
    // file larger than the whole budget is admitted once no other buffer is held, and one
    // `hurried` at once. An empty Buffer when the memory cannot be had.
    Buffer Acquire(std::int64_t size, std::size_t length, const std::atomic<bool>& hurried);
    void Release(const Buffer& buffer);
    // Has every acquirer look at its `hurried` flag again.
    void WakeWaiting();

    // Sum of the sizes charged for the buffers held.
    std::int64_t BytesInUse();

private:
    // Takes a spare of at least `length` bytes; an empty Buffer if none fits.
    Buffer TakeSpare(std::size_t length);
    void TrimSpares(std::int64_t room);

    const std::int64_t budget;
    Mutex lock;  // guards everything below
    std::int64_t bytesInUse = 0;
    ConditionVariable released;
    // Released buffers kept for reuse within what the budget leaves free, as one chain per
    // capacity, the smallest given up first: fresh memory costs a page fault for every page
    // on its first read.
    std::map<std::size_t, char*> spares;
    std::int64_t spareBytes = 0;
};
