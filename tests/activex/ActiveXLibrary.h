#pragma once

#include "platform/ComBase.h"

#include <string>

namespace ZsTest {

// One of the four control libraries, loaded into the test and held until
// the process ends (the libraries stay mapped once loaded).
class ActiveXLibrary {
public:
    explicit ActiveXLibrary(const std::string& name);

    const std::string& path() const { return path_; }
    Com::HRESULT registerServer() const;
    Com::HRESULT unregisterServer() const;
    Com::HRESULT canUnloadNow() const;
    Com::HRESULT classObject(Com::REFCLSID clsid, Com::REFIID riid, void** object) const;

private:
    void* symbol(const char* name) const;

    std::string path_;
    void* handle_ = nullptr;
};

} // namespace ZsTest
