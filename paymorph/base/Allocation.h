#pragma once

#include <cstddef>

namespace Paymorph {

// The library's one allocator, over the C heap so that blocks can grow in
// place. A null block with size 0 gives null; a null block allocates; size 0
// frees and gives null; otherwise the block is resized keeping its contents.
// A failed allocation for a size above 0 raises OutOfMemoryException.
void* reallocate(void* block, size_t size);

// Frees a block of reallocate(); null is ignored.
void deallocate(void* block) noexcept;

} // namespace Paymorph
