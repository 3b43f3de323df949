/*
 * Forwards requests to malloc and free through one shared instance, built on the first call for
 * it.
 */
#include "foundation/StandardAllocator.h"

#include <cstdlib>

void* StandardAllocator::Allocate(std::size_t size) {
    return std::malloc(size);
}

void StandardAllocator::Free(void* pointer) {
    std::free(pointer);
}

StandardAllocator& StandardAllocator::Instance() {
    static StandardAllocator instance;
    return instance;
}
