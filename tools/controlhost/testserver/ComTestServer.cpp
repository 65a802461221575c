/*
 * An in-process COM server for tests: DllGetClassObject hands out one static class factory, the
 * factory makes counters, and a counter adds up the amounts it is given. Reference counting ends a
 * counter's life, while a tally shared by the whole library follows how many are alive.
 * DllCanUnloadNow answers from that tally, so a counter that is still held keeps the library
 * loaded.
 */
#include "ComTestServer.h"

#include <atomic>

using namespace Com;

namespace ComTestServer {
namespace {

std::atomic<long> liveObjects{0};

class Counter final : public ICounter {
public:
    Counter() { ++liveObjects; }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_ICounter) {
            *object = static_cast<ICounter*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        // The new count is kept in a local because the member is gone once the object has deleted
        // itself.
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT Add(int32_t amount) override
    {
        value_ += amount;
        return S_OK;
    }
    HRESULT Get(int32_t* value) override
    {
        if (value == nullptr) {
            return E_POINTER;
        }
        *value = value_;
        return S_OK;
    }

private:
    // Private, so a counter ends through Release and cannot be put on the stack by outside code.
    ~Counter() { --liveObjects; }

    ULONG references_ = 1;
    int32_t value_ = 0;
};

class Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The static factory is not freed through its count, so fixed numbers suffice and
    // QueryInterface need not call AddRef.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        auto* counter = new Counter;
        const HRESULT result = counter->QueryInterface(riid, object);
        // Drops the reference the counter was born with. After a successful QueryInterface the
        // count goes from 2 to 1, the caller's; for an unknown interface it goes from 1 to 0 and
        // the counter is deleted.
        counter->Release();
        return result;
    }
    HRESULT LockServer(int32_t) override { return S_OK; }
};

} // namespace
} // namespace ComTestServer

extern "C" __attribute__((visibility("default"))) HRESULT
DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    static ComTestServer::Factory factory;
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (!(clsid == ComTestServer::CLSID_Counter)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory.QueryInterface(riid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return ComTestServer::liveObjects == 0 ? S_OK : S_FALSE;
}
