/*
 * Hands out variable-sized blocks from a ring and takes them back in the same order. Allocate
 * writes a header at `tail` and returns the units behind it; Free moves `head` past the oldest
 * block. Both work under `lock`, and in blocking mode each wakes threads waiting in the other.
 */
#include "foundation/FIFOAllocator.h"

#include "foundation/Exceptions.h"

FIFOAllocator::FIFOAllocator(std::size_t capacityBytes, bool blocking)
    : capacityUnits((capacityBytes + unitBytes - 1) / unitBytes),
      buffer(new Unit[capacityUnits + 1]),
      begin(buffer.get()),
      end(begin + capacityUnits),
      head(begin),
      tail(begin),
      blocking(blocking) {}

bool FIFOAllocator::FitsInFrontOfHead(std::size_t need) const {
    // With `head` below `tail` only the ring's end limits the block, which Allocate checks itself.
    // Otherwise the block must stop at `head`.
    return head < tail || tail + need <= head;
}

void FIFOAllocator::WaitForSpace(std::size_t need) {
    while (usedUnits > 0 && !FitsInFrontOfHead(need)) {
        if (!blocking) {
            throw OutOfMemory();
        }
        spaceFreed.Wait(lock);
    }
}

void* FIFOAllocator::Allocate(std::size_t size) {
    // With 16-byte units, 40 bytes take 3 payload units and 1 for the header, so `need` is 4.
    const std::size_t payloadUnits = (size + unitBytes - 1) / unitBytes;
    const std::size_t need = payloadUnits + 1;
    if (need > capacityUnits) {
        throw OutOfMemory();
    }
    ScopedLock hold(lock);
    WaitForSpace(need);
    // A block that ends exactly at `end` fits; one that would run past it starts at `begin`.
    if (tail + need > end) {
        // A non-blocking request that cannot be placed must leave the ring as it was.
        if (!blocking && usedUnits > 0 && begin + need > head) {
            throw OutOfMemory();
        }
        tail->length = wrapMarker;
        tail = begin;
        WaitForSpace(need);
    }
    tail->length = static_cast<std::uint32_t>(payloadUnits);
    Unit* payload = tail + 1;
    tail += need;
    usedUnits += need;
    blockAdded.NotifyAll();
    return payload;
}

void FIFOAllocator::Free(void*) {
    ScopedLock hold(lock);
    while (usedUnits == 0) {
        if (!blocking) {
            return;
        }
        blockAdded.Wait(lock);
    }
    if (head >= tail && head->length == wrapMarker) {
        head = begin;
    }
    const std::size_t released = head->length + 1;
    usedUnits -= released;
    head += released;
    spaceFreed.NotifyAll();
}
