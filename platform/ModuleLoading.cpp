/*
 * Asks the dynamic loader where a piece of code came from, and loads further modules by file name.
 * Both functions report failure by throwing.
 */
#include "platform/ModuleLoading.h"

#include <climits>
#include <stdexcept>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace Platform {

std::string codeFolder(const void* address)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        map == nullptr) {
        throw std::runtime_error("the program's own file is not known");
    }
    std::string path;
    // The loader lists the main program under an empty name, so its path has to come from /proc.
    if (map->l_name == nullptr || map->l_name[0] == '\0') {
        // The program itself: its file as the system knows it.
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
        // readlink cuts a long path without an error, so a result that fills the buffer counts as
        // incomplete.
        if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) {
            throw std::runtime_error("the program's own file is not known");
        }
        path.assign(buffer, static_cast<size_t>(length));
    } else {
        path = map->l_name;
    }
    const size_t slash = path.rfind('/');
    if (path.empty() || path[0] != '/' || slash == std::string::npos) {
        throw std::runtime_error("the folder of " + path + " is not known");
    }
    return path.substr(0, slash + 1);
}

void* loadModuleEntry(const std::string& file, const char* entry)
{
    // RTLD_NOW resolves function references here, so a missing one fails the load instead of a
    // later call.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        throw std::runtime_error(error != nullptr ? error : file);
    }
    void* function = ::dlsym(handle, entry);
    if (function == nullptr) {
        throw std::runtime_error(file + " has no " + entry);
    }
    return function;
}

} // namespace Platform
