#pragma once

#include "platform/ComBase.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The memory that COM callers hand each other: the process's task
// allocator and movable global blocks. A block one library allocates is
// freed by another, so it lives in the COM runtime's library.
namespace Com {

// The process's task allocator (CoGetMalloc with MEMCTX_TASK, 1).
HRESULT coGetMalloc(uint32_t context, IMalloc** malloc);
void* coTaskMemAlloc(size_t size);
void* coTaskMemRealloc(void* block, size_t size);
void coTaskMemFree(void* block);
// A task-allocated, NUL-terminated copy of the text (null without memory).
LPOLESTR coTaskMemString(std::u16string_view text);

// Global memory blocks (HGLOBAL).
using HGLOBAL = void*;
inline constexpr uint32_t GMEM_FIXED = 0x0000;
inline constexpr uint32_t GMEM_MOVEABLE = 0x0002;
inline constexpr uint32_t GMEM_ZEROINIT = 0x0040;
HGLOBAL globalAlloc(uint32_t flags, size_t size);
void* globalLock(HGLOBAL block);
// False once the block is no longer locked.
bool globalUnlock(HGLOBAL block);
size_t globalSize(HGLOBAL block);
// Null on success, the block when it was not one.
HGLOBAL globalFree(HGLOBAL block);

} // namespace Com
