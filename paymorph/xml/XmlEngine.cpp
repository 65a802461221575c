#include "xml/XmlEngine.h"

#include <climits>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace Paymorph {

namespace {

constexpr const char* kModuleName = "libzs_xmlengine.so";

[[noreturn]] void unavailable(const std::string& why)
{
    XmlEngineFailure failure;
    failure.kind = XmlEngineFailure::Kind::Unavailable;
    failure.detail =
        "The XML reader module " + std::string(kModuleName) + " cannot be loaded: " + why;
    throw failure;
}

// The folder of the program, or of the library, that holds this code. Only
// a path the system resolved is used, never one relative to the current
// folder: what is loaded must not depend on where the program was started.
std::string ownFolder()
{
    Dl_info info{};
    link_map* map = nullptr;
    if (::dladdr1(reinterpret_cast<void*>(&unavailable), &info, reinterpret_cast<void**>(&map),
                  RTLD_DL_LINKMAP) == 0 ||
        map == nullptr) {
        unavailable("the program's own file is not known");
    }
    std::string path;
    if (map->l_name == nullptr || map->l_name[0] == '\0') {
        // The program itself: its file as the system knows it.
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) {
            unavailable("the program's own file is not known");
        }
        path.assign(buffer, static_cast<size_t>(length));
    } else {
        path = map->l_name;
    }
    const size_t slash = path.rfind('/');
    if (path.empty() || path[0] != '/' || slash == std::string::npos) {
        unavailable("the folder of " + path + " is not known");
    }
    return path.substr(0, slash + 1);
}

} // namespace

XmlEngine& XmlEngine::loadModule(const std::string& folder)
{
    const std::string file = folder + kModuleName;
    // Never unloaded: readers and their grammars live until the process ends.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        unavailable(error != nullptr ? error : file);
    }
    using Entry = XmlEngine* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, "zsXmlEngineModuleEntry"));
    XmlEngine* engine = entry != nullptr ? entry() : nullptr;
    if (engine == nullptr) {
        unavailable(file + " holds no XML engine");
    }
    return *engine;
}

XmlEngine& XmlEngine::get()
{
    if (zsLinkedXmlEngine != nullptr) {
        return *zsLinkedXmlEngine();
    }
    // A failed load is tried again at the next use, so every use reports it.
    static std::mutex mutex;
    static XmlEngine* engine = nullptr;
    const std::lock_guard<std::mutex> lock(mutex);
    if (engine == nullptr) {
        engine = &loadModule(ownFolder());
    }
    return *engine;
}

} // namespace Paymorph
