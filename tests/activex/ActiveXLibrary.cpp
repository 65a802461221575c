/*
 * Loads a control library with dlopen and calls its COM entry points by export name, looking the
 * symbol up afresh on each call and handing the HRESULT back unchanged. A library that does not
 * load or lacks an export raises std::runtime_error, so an HRESULT always comes from the library
 * itself.
 */
#include "ActiveXLibrary.h"

#include <stdexcept>

#include <dlfcn.h>

namespace ZsTest {

namespace {

// Appended piece by piece: GCC 12 at -O2 warns wrongly about the bounds of a
// temporary in a chain of string additions.
std::string libraryPath(const std::string& name)
{
    std::string path(ZS_ACTIVEX_DIR);
    path.append("/").append(name).append(".so");
    return path;
}

} // namespace

// RTLD_NOW makes an unresolved symbol fail here instead of in a later call; RTLD_LOCAL keeps the
// same-named exports of several loaded libraries apart.
ActiveXLibrary::ActiveXLibrary(const std::string& name)
    : path_(libraryPath(name)), handle_(::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (handle_ == nullptr) {
        throw std::runtime_error(::dlerror());
    }
}

void* ActiveXLibrary::symbol(const char* name) const
{
    void* found = ::dlsym(handle_, name);
    if (found == nullptr) {
        throw std::runtime_error(std::string("no export ") + name);
    }
    return found;
}

Com::HRESULT ActiveXLibrary::registerServer() const
{
    return reinterpret_cast<Com::HRESULT (*)()>(symbol("DllRegisterServer"))();
}

Com::HRESULT ActiveXLibrary::unregisterServer() const
{
    return reinterpret_cast<Com::HRESULT (*)()>(symbol("DllUnregisterServer"))();
}

Com::HRESULT ActiveXLibrary::canUnloadNow() const
{
    return reinterpret_cast<Com::HRESULT (*)()>(symbol("DllCanUnloadNow"))();
}

Com::HRESULT ActiveXLibrary::classObject(Com::REFCLSID clsid, Com::REFIID riid, void** object) const
{
    using Function = Com::HRESULT (*)(Com::REFCLSID, Com::REFIID, void**);
    return reinterpret_cast<Function>(symbol("DllGetClassObject"))(clsid, riid, object);
}

} // namespace ZsTest
