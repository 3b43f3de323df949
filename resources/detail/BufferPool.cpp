#include "resources/detail/BufferPool.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

std::size_t PageSize() {
    static const std::size_t pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return pageSize;
}

// Spare buffers of one capacity are chained through their own first bytes, so that keeping
// a buffer for reuse costs no allocation.
char* NextSpare(const char* spare) {
    char* next;
    std::memcpy(&next, spare, sizeof next);
    return next;
}

void SetNextSpare(char* spare, char* next) {
    std::memcpy(spare, &next, sizeof next);
}

}  // namespace

BufferPool::BufferPool(std::int64_t budget) : budget(budget) {}

BufferPool::~BufferPool() {
    ScopedLock hold(lock);
    TrimSpares(0);
}

std::size_t BufferPool::LengthFor(std::int64_t size) {
    const std::int64_t pageSize = static_cast<std::int64_t>(PageSize());
    return static_cast<std::size_t>(size - size % pageSize + pageSize);
}

std::int64_t BufferPool::BytesInUse() {
    ScopedLock hold(lock);
    return bytesInUse;
}

BufferPool::Buffer BufferPool::Acquire(std::int64_t size, std::size_t length,
                                       const std::atomic<bool>& hurried) {
    ScopedLock hold(lock);
    // A file larger than the whole budget is admitted once no other buffer is held; waiting
    // for more room would never end. A hurried file is admitted at once: the buffer that
    // would make room belongs to a resource that waits for this file.
    while (bytesInUse > 0 && size > budget - bytesInUse && !hurried) {
        released.Wait(lock);
    }
    Buffer buffer = TakeSpare(length);
    if (buffer.data == nullptr) {
        TrimSpares(budget - bytesInUse - size);
        void* memory = nullptr;
        if (posix_memalign(&memory, PageSize(), length) != 0) {
            return Buffer{};
        }
        buffer = Buffer{static_cast<char*>(memory), 0, length};
    }
    buffer.chargedSize = size;
    bytesInUse += size;
    return buffer;
}

void BufferPool::Release(const Buffer& buffer) {
    ScopedLock hold(lock);
    bytesInUse -= buffer.chargedSize;
    char*& first = spares[buffer.capacity];
    SetNextSpare(buffer.data, first);
    first = buffer.data;
    spareBytes += static_cast<std::int64_t>(buffer.capacity);
    // The buffer just released may go at once if it is the smallest spare.
    TrimSpares(budget - bytesInUse);
    released.NotifyAll();
}

void BufferPool::WakeWaiting() {
    ScopedLock hold(lock);
    released.NotifyAll();
}

BufferPool::Buffer BufferPool::TakeSpare(std::size_t length) {
    // A spare at most twice the length needed, so that small files do not hold large buffers.
    const auto spare = spares.lower_bound(length);
    if (spare == spares.end() || spare->first / 2 > length) {
        return Buffer{};
    }
    const Buffer buffer{spare->second, 0, spare->first};
    spareBytes -= static_cast<std::int64_t>(spare->first);
    spare->second = NextSpare(buffer.data);
    if (spare->second == nullptr) {
        spares.erase(spare);
    }
    return buffer;
}

void BufferPool::TrimSpares(std::int64_t room) {
    // The smallest go first: the heap keeps a small block's pages and hands them out again,
    // while a large block goes back to the system whole, and the next one costs a page fault
    // for every page. Trimming the largest first let a crowd of small spares from a folder of
    // small files push out every large buffer, so that each large file after them was read
    // into fresh memory.
    while (!spares.empty() && spareBytes > room) {
        const auto smallest = spares.begin();
        spareBytes -= static_cast<std::int64_t>(smallest->first);
        char* spare = smallest->second;
        smallest->second = NextSpare(spare);
        std::free(spare);
        if (smallest->second == nullptr) {
            spares.erase(smallest);
        }
    }
}
