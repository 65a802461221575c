#include "platform/ComRuntime.h"

#include "platform/ComUrlMoniker.h"

#include "platform/Settings.h"
#include "platform/TextConversion.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include <dlfcn.h>
#include <malloc.h>

namespace Com {

namespace {

thread_local int apartmentDepth = 0;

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

using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadNowFunction = HRESULT (*)();

// The in-process servers loaded so far, by path; process-wide as the
// libraries are.
struct LoadedServers {
    std::mutex lock;
    std::map<std::string, void*> handles;
};

LoadedServers& loadedServers()
{
    static LoadedServers servers;
    return servers;
}

std::u16string stringValue(Platform::SettingsHive hive, const std::u16string& keyPath)
{
    Platform::SettingsKey key;
    if (Platform::openSettingsKey(hive, keyPath, Platform::SettingsKeyQueryValue, key) !=
        Platform::SettingsSuccess) {
        return {};
    }
    uint32_t type = 0;
    uint32_t size = 0;
    if (Platform::querySettingsValue(key, u"", &type, nullptr, &size) !=
            Platform::SettingsSuccess ||
        !(type == Platform::SettingsTypeString || type == Platform::SettingsTypeExpandString)) {
        return {};
    }
    std::u16string text(size / 2, u'\0');
    if (Platform::querySettingsValue(key, u"", &type, text.data(), &size) !=
        Platform::SettingsSuccess) {
        return {};
    }
    text.resize(size / 2);
    while (!text.empty() && text.back() == u'\0') {
        text.pop_back();
    }
    return text;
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

HRESULT coInitialize()
{
    return apartmentDepth++ == 0 ? S_OK : S_FALSE;
}

void coUninitialize()
{
    if (apartmentDepth > 0 && --apartmentDepth == 0) {
        // Nothing is left to take the bindings' notifications.
        endApartmentBindings();
    }
}

bool isApartmentThread()
{
    return apartmentDepth > 0;
}

std::string inprocServerPath(REFCLSID clsid)
{
    const std::u16string keyPath =
        u"Software\\Classes\\CLSID\\" + guidToString(clsid) + u"\\InprocServer32";
    for (const Platform::SettingsHive hive :
         {Platform::SettingsHive::CurrentUser, Platform::SettingsHive::LocalMachine}) {
        const std::u16string path = stringValue(hive, keyPath);
        if (!path.empty()) {
            return Platform::utf16ToUtf8(path);
        }
    }
    return {};
}

HRESULT coGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (!isApartmentThread()) {
        return CO_E_NOTINITIALIZED;
    }
    const std::string path = inprocServerPath(clsid);
    // Only a library named by its absolute path is loaded: a bare name
    // would be searched for along the loader's path.
    if (path.empty() || path.front() != '/') {
        return REGDB_E_CLASSNOTREG;
    }
    void* handle = nullptr;
    {
        LoadedServers& servers = loadedServers();
        const std::lock_guard<std::mutex> guard(servers.lock);
        auto found = servers.handles.find(path);
        if (found == servers.handles.end()) {
            handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                return CO_E_DLLNOTFOUND;
            }
            found = servers.handles.emplace(path, handle).first;
        }
        handle = found->second;
    }
    auto getClassObject =
        reinterpret_cast<GetClassObjectFunction>(::dlsym(handle, "DllGetClassObject"));
    if (getClassObject == nullptr) {
        return CO_E_ERRORINDLL;
    }
    return getClassObject(clsid, riid, object);
}

HRESULT coCreateInstance(REFCLSID clsid, IUnknown* outer, REFIID riid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    void* factoryPointer = nullptr;
    const HRESULT found = coGetClassObject(clsid, IID_IClassFactory, &factoryPointer);
    if (failed(found)) {
        return found;
    }
    auto* factory = static_cast<IClassFactory*>(factoryPointer);
    const HRESULT created = factory->CreateInstance(outer, riid, object);
    factory->Release();
    return created;
}

void coFreeUnusedLibraries()
{
    LoadedServers& servers = loadedServers();
    const std::lock_guard<std::mutex> guard(servers.lock);
    for (auto it = servers.handles.begin(); it != servers.handles.end();) {
        auto canUnload =
            reinterpret_cast<CanUnloadNowFunction>(::dlsym(it->second, "DllCanUnloadNow"));
        if (canUnload != nullptr && canUnload() == S_OK) {
            ::dlclose(it->second);
            it = servers.handles.erase(it);
        } else {
            ++it;
        }
    }
}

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
