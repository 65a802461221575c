#pragma once

#include "platform/ComBase.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// A class factory of the control library: made as a static of the library,
// found by class id through DllGetClassObject, and asked to enter or remove
// its class in the settings store.
class COleObjectFactory : public Com::IClassFactory {
public:
    COleObjectFactory(const Com::CLSID& clsid, std::u16string progId);
    COleObjectFactory(const COleObjectFactory&) = delete;
    COleObjectFactory& operator=(const COleObjectFactory&) = delete;

    const Com::CLSID& clsid() const noexcept { return clsid_; }
    const std::u16string& progId() const noexcept { return progId_; }

    // Registers (true) or unregisters its class; false on failure.
    virtual bool UpdateRegistry(bool registering) = 0;

    Com::HRESULT QueryInterface(Com::REFIID riid, void** object) override;
    // A factory lives as long as the library.
    Com::ULONG AddRef() override { return 2; }
    Com::ULONG Release() override { return 1; }
    Com::HRESULT CreateInstance(Com::IUnknown* outer, Com::REFIID riid, void** object) override;
    Com::HRESULT LockServer(int32_t lock) override;

    // Registers or unregisters every factory of the library.
    static bool UpdateRegistryAll(bool registering);
    static Com::HRESULT classObject(Com::REFCLSID clsid, Com::REFIID riid, void** object);

protected:
    ~COleObjectFactory() = default;
    // A new object with one reference, or null.
    virtual Com::IUnknown* createObject() = 0;

private:
    Com::CLSID clsid_;
    std::u16string progId_;
};

} // namespace ZeroradaRudazazUdozar
