/*
 * Creates the library's objects on behalf of COM. Each factory enters itself in the module's list
 * when constructed; classObject searches that list by class id, and CreateInstance on the factory
 * found makes the object. The same list serves to register or unregister all classes.
 */
#include "COleObjectFactory.h"

#include "COleControlModule.h"
#include "ComEntryBarrier.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

using namespace Com;

COleObjectFactory::COleObjectFactory(const CLSID& clsid, std::u16string progId)
    : clsid_(clsid), progId_(std::move(progId))
{
    COleControlModule::factories().push_back(this);
}

HRESULT COleObjectFactory::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        // No AddRef here: factories are not counted, and their AddRef and Release return
        // constants.
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT COleObjectFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    // createObject is the derived class's code and may throw; the barrier turns that into an
    // HRESULT.
    return comEntryBarrier([&] {
        IUnknown* created = createObject();
        if (created == nullptr) {
            return E_OUTOFMEMORY;
        }
        const HRESULT result = created->QueryInterface(riid, object);
        // Drops the creation reference. After a successful query the caller's reference keeps the
        // object; after a failed one this was the last, and the object goes.
        created->Release();
        return result;
    });
}

HRESULT COleObjectFactory::LockServer(int32_t lock)
{
    if (lock != 0) {
        COleControlModule::lock();
    } else {
        COleControlModule::unlock();
    }
    return S_OK;
}

bool COleObjectFactory::UpdateRegistryAll(bool registering)
{
    // Stops at the first failure; factories handled before it keep their changed registration.
    for (COleObjectFactory* factory : COleControlModule::factories()) {
        if (!factory->UpdateRegistry(registering)) {
            return false;
        }
    }
    return true;
}

HRESULT COleObjectFactory::classObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    for (COleObjectFactory* factory : COleControlModule::factories()) {
        if (factory->clsid() == clsid) {
            return factory->QueryInterface(riid, object);
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

} // namespace ZeroradaRudazazUdozar
