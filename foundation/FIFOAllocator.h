#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/Allocator.h"
#include "foundation/ConditionVariable.h"
#include "foundation/Mutex.h"

// A ring of variable-sized blocks freed in the order they were allocated. Blocking, it is a
// bounded producer/consumer channel: Allocate waits while the ring is full, Free while it is
// empty. Non-blocking, a request that does not fit throws OutOfMemory.
//
// The ring is counted in units of the platform's strictest fundamental alignment, so every
// payload can hold pointers and 16-byte-aligned matrices. Each block is one header unit
// (payload length in units, or the wrap marker) followed by its payload.
class FIFOAllocator final : public Allocator {
public:
    static constexpr std::size_t unitBytes = alignof(std::max_align_t);

    FIFOAllocator(std::size_t capacityBytes, bool blocking);
    FIFOAllocator(const FIFOAllocator&) = delete;
    FIFOAllocator& operator=(const FIFOAllocator&) = delete;

    // Throws OutOfMemory, in both modes, for a request that could never fit the ring.
    void* Allocate(std::size_t size) override;
    // Releases the OLDEST live block whatever `pointer` is. On an empty non-blocking ring it
    // does nothing: there is no block to release and nothing will ever add one for it.
    void Free(void* pointer) override;

private:
    struct alignas(unitBytes) Unit {
        std::uint32_t length;
    };
    static constexpr std::uint32_t wrapMarker = 0xFFFFFFFF;

    bool FitsInFrontOfHead(std::size_t need) const;
    void WaitForSpace(std::size_t need);

    std::size_t capacityUnits;
    // One unit past `end` takes a wrap marker written when the tail sits exactly at `end`.
    std::unique_ptr<Unit[]> buffer;
    Unit* begin;
    Unit* end;
    Unit* head;
    Unit* tail;
    std::size_t usedUnits = 0;
    bool blocking;

    // Lock order: `lock` only; both conditions are waited on with it.
    Mutex lock;
    ConditionVariable spaceFreed;
    ConditionVariable blockAdded;
};
