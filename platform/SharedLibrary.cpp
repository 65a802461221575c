/*
 * Holds at most one dynamically loaded library and its last error text. load lets go of the
 * current library first, symbol works only while one is loaded, and the destructor unloads what is
 * left.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace Platform {

namespace {

std::string loaderError()
{
    // dlerror also clears the pending error, so it is read once and copied into the returned
    // string.
    const char* text = dlerror();
    return text != nullptr ? text : "unknown loader error";
}

} // namespace

SharedLibrary::~SharedLibrary()
{
    unload();
}

bool SharedLibrary::isLoadableName(const std::string& name)
{
    if (name.empty()) {
        return false;
    }
    // "/opt/a.so" and "a.so" pass; "lib/a.so" does not.
    return name.front() == '/' || name.find('/') == std::string::npos;
}

bool SharedLibrary::load(const std::string& name)
{
    // Happens before the name is checked, so a refused name also leaves nothing loaded.
    unload();
    error_.clear();
    if (!isLoadableName(name)) {
        error_ = "relative library path refused: " + name;
        return false;
    }
    // RTLD_LOCAL: two drivers exporting the same CT_* names must not bind
    // to each other's functions.
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        error_ = loaderError();
        return false;
    }
    return true;
}

void* SharedLibrary::symbol(const char* name)
{
    if (handle_ == nullptr) {
        return nullptr;
    }
    // Drops an older error, so that the text read after a failed dlsym belongs to this lookup.
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr) {
        error_ = loaderError();
    }
    return address;
}

bool SharedLibrary::unload()
{
    if (handle_ == nullptr) {
        return true;
    }
    void* handle = handle_;
    // Cleared before dlclose, so a failed close is not tried again by a later unload or the
    // destructor.
    handle_ = nullptr;
    if (dlclose(handle) != 0) {
        error_ = loaderError();
        return false;
    }
    return true;
}

} // namespace Platform
