/*
 * Wraps the C heap functions and turns a failed allocation into an exception.
 */
#include "base/Allocation.h"

#include "base/OutOfMemoryException.h"

#include <cstdlib>

namespace Paymorph {

void* reallocate(void* block, size_t size)
{
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    // When realloc fails the old block stays allocated, so the caller still owns it after the
    // exception.
    void* result = block == nullptr ? std::malloc(size) : std::realloc(block, size);
    if (result == nullptr) {
        throw OutOfMemoryException();
    }
    return result;
}

void deallocate(void* block) noexcept
{
    std::free(block);
}

} // namespace Paymorph
