/*
 * Finds, loads and releases in-process COM servers, and ties the thread's apartment to the
 * lifetime of its URL bindings. Creating an object turns the class id into a library path from the
 * settings, loads that library once per path, asks its exported entry point for a class factory
 * and lets the factory build the object. The loaded handles sit in one mutex-guarded map shared by
 * all threads. A thread must have entered an apartment before it asks for a class object.
 */
#include "platform/ComRuntime.h"

#include "platform/ComUrlMoniker.h"

#include "platform/Settings.h"
#include "platform/TextConversion.h"

#include <map>
#include <mutex>
#include <string>

#include <dlfcn.h>

namespace Com {

namespace {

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

// Returns an empty string for a missing key, a missing value or a type other than the two string
// types, so callers need only one check.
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
    // Sizes are in bytes, two per UTF-16 unit: a stored "/a.so" with its NUL takes 12 bytes,
    // giving 6 units, and the loop below trims it to 5.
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

} // namespace

HRESULT coInitialize()
{
    // Both results count as success under succeeded(), so a caller that needs the difference must
    // compare the codes.
    return enterApartment() ? S_OK : S_FALSE;
}

void coUninitialize()
{
    if (leaveApartment()) {
        // Nothing is left to take the bindings' notifications.
        endApartmentBindings();
    }
}

std::string inprocServerPath(REFCLSID clsid)
{
    const std::u16string keyPath =
        u"Software\\Classes\\CLSID\\" + guidToString(clsid) + u"\\InprocServer32";
    // The user's registration is looked up first and so overrides the machine's; an empty one
    // falls through to the next hive.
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
        // Held across lookup and load, so two threads asking for the same path cannot both load
        // it; released before the server's own code is asked for the object.
        const std::lock_guard<std::mutex> guard(servers.lock);
        auto found = servers.handles.find(path);
        if (found == servers.handles.end()) {
            // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL
            // keeps the servers' equally named exports apart.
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
    // The factory was needed for this one call, so its reference is given back whether or not
    // creation succeeded.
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
        // A server without this export, or one answering anything but S_OK, stays loaded.
        if (canUnload != nullptr && canUnload() == S_OK) {
            ::dlclose(it->second);
            // erase returns the next entry, which keeps the iterator valid while the map shrinks.
            it = servers.handles.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Com
