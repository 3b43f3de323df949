#pragma once

#include "foundation/Allocator.h"

// The process heap. A failed request returns null to the caller unchecked.
class StandardAllocator final : public Allocator {
public:
    void* Allocate(std::size_t size) override;
    void Free(void* pointer) override;

    // The one process-wide instance, the resource manager's parent allocator.
    static StandardAllocator& Instance();
};
