/*
 * Wraps the dynamic loader with null checks, so the null handle of a failed load may be passed on
 * to findSymbol and freeLibrary.
 */
#include "platform/PcscLibraryLoader.h"

#include <dlfcn.h>

namespace Platform {

bool isLoadableLibraryPath(const std::string& path)
{
    // dlopen stops at the first NUL, so it would open another path than the one checked.
    if (path.empty() || path.find('\0') != std::string::npos) {
        return false;
    }
    return path.front() == '/' || path.find('/') == std::string::npos;
}

LibraryHandle loadLibrary(const std::string& path)
{
    if (!isLoadableLibraryPath(path)) {
        return nullptr;
    }
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* findSymbol(LibraryHandle library, const char* name)
{
    if (library == nullptr) {
        return nullptr;
    }
    return dlsym(library, name);
}

void freeLibrary(LibraryHandle library)
{
    if (library != nullptr) {
        dlclose(library);
    }
}

} // namespace Platform
