// The process's task allocator and its movable global blocks, below the
// runtime and the URL bindings that both hand out memory. Both are the C
// heap, which has its own lock; the allocator's count is atomic.
#include "platform/ComMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <malloc.h>

namespace Com {

namespace {

// The task allocator: the C heap, so a block's size is known to it.
class TaskAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IMalloc) {
            *object = static_cast<IMalloc*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The allocator lives as long as the process; the count only tells
    // whether its users give back what they took.
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override { return --references_; }
    void* Alloc(size_t size) override { return std::malloc(size == 0 ? 1 : size); }
    void* Realloc(void* block, size_t size) override
    {
        return std::realloc(block, size == 0 ? 1 : size);
    }
    void Free(void* block) override { std::free(block); }
    size_t GetSize(void* block) override
    {
        return block == nullptr ? static_cast<size_t>(-1) : malloc_usable_size(block);
    }
    int32_t DidAlloc(void* block) override { return block == nullptr ? 0 : -1; }
    void HeapMinimize() override {}

private:
    std::atomic<ULONG> references_{1};
};

TaskAllocator& taskAllocator()
{
    static TaskAllocator allocator;
    return allocator;
}

// A movable block: its handle is the header, the data follows.
struct GlobalBlock {
    size_t size;
    uint32_t locks;
    uint32_t magic;
};
constexpr uint32_t kGlobalMagic = 0x474D454D;

GlobalBlock* globalBlock(HGLOBAL handle)
{
    auto* block = static_cast<GlobalBlock*>(handle);
    return block != nullptr && block->magic == kGlobalMagic ? block : nullptr;
}

} // namespace

HRESULT coGetMalloc(uint32_t context, IMalloc** malloc)
{
    if (malloc == nullptr) {
        return E_POINTER;
    }
    if (context != 1) {
        *malloc = nullptr;
        return E_INVALIDARG;
    }
    *malloc = &taskAllocator();
    (*malloc)->AddRef();
    return S_OK;
}

void* coTaskMemAlloc(size_t size)
{
    return taskAllocator().Alloc(size);
}

void* coTaskMemRealloc(void* block, size_t size)
{
    return taskAllocator().Realloc(block, size);
}

void coTaskMemFree(void* block)
{
    taskAllocator().Free(block);
}

LPOLESTR coTaskMemString(std::u16string_view text)
{
    auto* copy = static_cast<LPOLESTR>(coTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (copy != nullptr) {
        std::memcpy(copy, text.data(), text.size() * sizeof(OLECHAR));
        copy[text.size()] = u'\0';
    }
    return copy;
}

HGLOBAL globalAlloc(uint32_t flags, size_t size)
{
    if (size > SIZE_MAX - sizeof(GlobalBlock)) {
        return nullptr;
    }
    void* memory = (flags & GMEM_ZEROINIT) != 0 ? std::calloc(1, sizeof(GlobalBlock) + size)
                                                : std::malloc(sizeof(GlobalBlock) + size);
    if (memory == nullptr) {
        return nullptr;
    }
    return new (memory) GlobalBlock{size, 0, kGlobalMagic};
}

void* globalLock(HGLOBAL handle)
{
    GlobalBlock* block = globalBlock(handle);
    if (block == nullptr) {
        return nullptr;
    }
    ++block->locks;
    return block + 1;
}

bool globalUnlock(HGLOBAL handle)
{
    GlobalBlock* block = globalBlock(handle);
    if (block == nullptr || block->locks == 0) {
        return false;
    }
    return --block->locks != 0;
}

size_t globalSize(HGLOBAL handle)
{
    const GlobalBlock* block = globalBlock(handle);
    return block == nullptr ? 0 : block->size;
}

HGLOBAL globalFree(HGLOBAL handle)
{
    GlobalBlock* block = globalBlock(handle);
    if (block == nullptr) {
        return handle;
    }
    block->magic = 0;
    std::free(block);
    return nullptr;
}

} // namespace Com
