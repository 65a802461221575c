/*
 * Checks the COM runtime layer piece by piece: GUID text, class creation from the settings store,
 * apartment counting, the task allocator, global memory, BSTRs, VARIANTs and their arrays. Some
 * objects are called through raw table slots, as a foreign binary would do it, so a method that
 * moved within its interface is noticed even though the C++ code still compiles. Creating a class
 * needs both its registration in a SettingsSandbox and an apartment on the thread. Apartments must
 * be balanced at the end of a test, because others expect to start without one.
 */
#include "platform/ComRuntime.h"
#include "platform/ComAutomation.h"
#include "platform/ComOle.h"
#include "platform/Settings.h"
#include "platform/SettingsKeyDeletion.h"

#include "support/SettingsSandbox.h"
#include "testserver/ComTestServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Com;

namespace {

// A slot of an interface's table, called as a COM caller does: through the
// table pointer at the object's start, with the object as first argument.
template <typename Function> Function slot(void* object, int index)
{
    // Slots count from 0, and QueryInterface, AddRef and Release take 0 to 2, so an interface
    // directly on IUnknown has its own methods from 3 on. The caller must name the exact
    // signature, as the cast checks nothing.
    void** table = *static_cast<void***>(object);
    return reinterpret_cast<Function>(table[index]);
}

// Accepts S_FALSE too, the answer when the thread already has an apartment; that call also needs
// the balancing one in the destructor.
class Apartment {
public:
    Apartment() { EXPECT_TRUE(succeeded(coInitialize())); }
    ~Apartment() { coUninitialize(); }
};

void registerServer(REFCLSID clsid, const std::u16string& path)
{
    Platform::SettingsKey key;
    ASSERT_EQ(Platform::createSettingsKey(Platform::SettingsHive::CurrentUser,
                                          u"Software\\Classes\\CLSID\\" + guidToString(clsid) +
                                              u"\\InprocServer32",
                                          Platform::SettingsKeyAllAccess, key, nullptr),
              Platform::SettingsSuccess);
    // The size is in bytes and leaves out the terminator: a path of 20 units is stored as 40
    // bytes.
    ASSERT_EQ(Platform::setSettingsValue(key, u"", Platform::SettingsTypeString, path.data(),
                                         static_cast<uint32_t>(path.size() * 2)),
              Platform::SettingsSuccess);
}

std::u16string widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Counts the two calls that the slot test makes. Both answer S_FALSE, which differs from S_OK and
// from the E_NOTIMPL of methods not served here, so the return value alone tells whether the right
// slot was hit.
class RecordingMoniker final : public IMoniker {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID, void** object) override
    {
        *object = nullptr;
        ++bound;
        return S_FALSE;
    }
    HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* displayName) override
    {
        *displayName = nullptr;
        ++named;
        return S_FALSE;
    }
    int bound = 0;
    int named = 0;
};

// Works like RecordingMoniker: Navigate2 counts and answers S_FALSE, while the IDispatch methods
// refuse with E_NOTIMPL.
class RecordingBrowser final : public IWebBrowser2 {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(uint32_t, uint32_t, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, uint32_t, uint32_t, int32_t*) override
    {
        return E_NOTIMPL;
    }
    HRESULT Invoke(int32_t, REFIID, uint32_t, uint16_t, void*, VARIANT*, void*, uint32_t*) override
    {
        return E_NOTIMPL;
    }
    HRESULT Navigate2(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override
    {
        ++navigated;
        return S_FALSE;
    }
    int navigated = 0;
};

} // namespace

TEST(ComGuid, TextFormRoundTripsAndRejectsEveryOtherForm)
{
    const GUID id = ComTestServer::CLSID_Counter;
    EXPECT_EQ(guidToString(id), u"{5A7E0C01-3B1D-4C6E-9A11-202612190001}");
    GUID back;
    ASSERT_TRUE(guidFromString(u"{5a7e0c01-3b1d-4c6e-9a11-202612190001}", back));
    EXPECT_EQ(back, id);
    // Each text breaks the form in one way: no braces, a digit short, a digit too many, a plus for
    // a dash, a letter beyond F, and nothing at all.
    for (const char16_t* bad :
         {u"5A7E0C01-3B1D-4C6E-9A11-202612190001", u"{5A7E0C01-3B1D-4C6E-9A11-20261219000}",
          u"{5A7E0C01-3B1D-4C6E-9A11-2026121900011}", u"{5A7E0C01+3B1D-4C6E-9A11-202612190001}",
          u"{5A7E0C0G-3B1D-4C6E-9A11-202612190001}", u""}) {
        EXPECT_FALSE(guidFromString(bad, back))
            << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
    }
}

TEST(ComRuntime, CreatesARegisteredClassAndCallsItThroughItsSlots)
{
    ZsTest::SettingsSandbox sandbox;
    Apartment apartment;
    registerServer(ComTestServer::CLSID_Counter, widen(ZS_COM_TEST_SERVER));
    void* object = nullptr;
    ASSERT_EQ(coCreateInstance(ComTestServer::CLSID_Counter, nullptr, ComTestServer::IID_ICounter,
                               &object),
              S_OK);
    // Slots: QueryInterface, AddRef, Release, Add, Get.
    using AddRefSlot = ULONG (*)(void*);
    using AddSlot = HRESULT (*)(void*, int32_t);
    using GetSlot = HRESULT (*)(void*, int32_t*);
    using QuerySlot = HRESULT (*)(void*, REFIID, void**);
    EXPECT_EQ(slot<AddSlot>(object, 3)(object, 5), S_OK);
    EXPECT_EQ(slot<AddSlot>(object, 3)(object, 2), S_OK);
    int32_t value = 0;
    EXPECT_EQ(slot<GetSlot>(object, 4)(object, &value), S_OK);
    EXPECT_EQ(value, 7);
    // The count is 1 after creation and 2 after this call. The refused QueryInterface must not
    // change it, so the releases give 1 and 0. Release sits in slot 2 and has the same signature
    // as AddRef, hence the shared type.
    EXPECT_EQ(slot<AddRefSlot>(object, 1)(object), 2u);
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(slot<QuerySlot>(object, 0)(object, IID_IMalloc, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(slot<AddRefSlot>(object, 2)(object), 1u);
    EXPECT_EQ(slot<AddRefSlot>(object, 2)(object), 0u);
    coFreeUnusedLibraries();
}

// The steps build on each other: no apartment, no registration, a bare file name, a path to no
// file, and at last a machine-wide entry. Only that last one creates an object.
TEST(ComRuntime, ClassLookupFailsClearly)
{
    ZsTest::SettingsSandbox sandbox;
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(coCreateInstance(ComTestServer::CLSID_Counter, nullptr, IID_IUnknown, &object),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);
    Apartment apartment;
    EXPECT_EQ(coCreateInstance(ComTestServer::CLSID_Counter, nullptr, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    // A bare library name would be searched along the loader's path.
    registerServer(ComTestServer::CLSID_Counter, u"zs_com_test_server.so");
    EXPECT_EQ(coCreateInstance(ComTestServer::CLSID_Counter, nullptr, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    registerServer(ComTestServer::CLSID_Counter, widen(sandbox.folder().string() + "/none.so"));
    // A full path counts as a registration, so the error is now about the library that is not
    // there and no longer about the class.
    EXPECT_EQ(coCreateInstance(ComTestServer::CLSID_Counter, nullptr, IID_IUnknown, &object),
              CO_E_DLLNOTFOUND);
    // The machine's registration serves when the user has none.
    ASSERT_EQ(Platform::deleteSettingsTree(Platform::SettingsHive::CurrentUser, u"Software"),
              Platform::SettingsSuccess);
    // The store's text form has the key in brackets and its values below; nothing before the
    // equals sign stands for the default value.
    std::string machine =
        "[Software\\Classes\\CLSID\\{5A7E0C01-3B1D-4C6E-9A11-202612190001}\\InprocServer32]\n=";
    machine.append(ZS_COM_TEST_SERVER).append("\n");
    sandbox.writeMachineFile(machine);
    ASSERT_EQ(coCreateInstance(ComTestServer::CLSID_Counter, nullptr, IID_IUnknown, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
}

// Each coInitialize needs its own coUninitialize. The first gives S_OK and the nested one S_FALSE,
// and with one of the two undone the thread still has its apartment.
TEST(ComRuntime, ApartmentsCountTheirInitialisations)
{
    EXPECT_FALSE(isApartmentThread());
    EXPECT_EQ(coInitialize(), S_OK);
    EXPECT_EQ(coInitialize(), S_FALSE);
    coUninitialize();
    EXPECT_TRUE(isApartmentThread());
    coUninitialize();
    EXPECT_FALSE(isApartmentThread());
}

TEST(ComRuntime, TaskAllocatorSlotsAllocateAndFree)
{
    IMalloc* malloc = nullptr;
    ASSERT_EQ(coGetMalloc(1, &malloc), S_OK);
    EXPECT_EQ(coGetMalloc(0, &malloc), E_INVALIDARG);
    // Fetched again because the refused call was given the same variable and may have cleared it.
    ASSERT_EQ(coGetMalloc(1, &malloc), S_OK);
    // Slots: QueryInterface, AddRef, Release, Alloc, Realloc, Free, GetSize.
    using AllocSlot = void* (*)(void*, size_t);
    using FreeSlot = void (*)(void*, void*);
    using SizeSlot = size_t (*)(void*, void*);
    void* block = slot<AllocSlot>(malloc, 3)(malloc, 40);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(slot<SizeSlot>(malloc, 6)(malloc, block), 40u);
    slot<FreeSlot>(malloc, 5)(malloc, block);
    // A string the container allocates is freed by the other side.
    LPOLESTR text = coTaskMemString(u"page");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"page");
    // This works only if coTaskMemString and IMalloc share one allocator, which is what handing
    // strings across the container boundary rests on.
    malloc->Free(text);
}

TEST(ComGlobalMemory, MovableBlocksLockUnlockAndFree)
{
    HGLOBAL block = globalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(globalSize(block), 16u);
    auto* bytes = static_cast<unsigned char*>(globalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0);
    // The return value tells whether the block is still locked. One lock and one unlock leave it
    // unlocked, so the answer is false, and a surplus unlock gives the same.
    EXPECT_FALSE(globalUnlock(block));
    EXPECT_FALSE(globalUnlock(block));
    EXPECT_EQ(globalFree(block), nullptr);
    EXPECT_EQ(globalFree(nullptr), nullptr);
}

TEST(ComAutomation, BstrKeepsItsLengthAndEmbeddedNuls)
{
    // The length is stored with the string and not found by searching for a NUL: 3 units are 6
    // bytes, and the terminator follows at index 3.
    BSTR text = sysAllocStringLen(u"a\0b", 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(sysStringLen(text), 3u);
    EXPECT_EQ(sysStringByteLen(text), 6u);
    EXPECT_EQ(text[3], u'\0');
    EXPECT_EQ(bstrView(text), std::u16string_view(u"a\0b", 3));
    sysFreeString(text);
    // Null counts as an empty string, yet allocating an empty one gives a real block that has to
    // be freed.
    EXPECT_EQ(sysStringLen(nullptr), 0u);
    BSTR empty = sysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(sysStringLen(empty), 0u);
    sysFreeString(empty);
}

TEST(ComAutomation, VariantsOwnAndCopyTheirBytesArrays)
{
    ASSERT_EQ(sizeof(VARIANT), 24u);
    VARIANT data;
    data.vt = VT_ARRAY | VT_UI1;
    data.parray = safeArrayCreateVector(VT_UI1, 0, 3);
    ASSERT_NE(data.parray, nullptr);
    void* bytes = nullptr;
    ASSERT_EQ(safeArrayAccessData(data.parray, &bytes), S_OK);
    std::memcpy(bytes, "xyz", 3);
    // Between access and unaccess the array is locked, so clearing fails and data keeps it. The
    // unaccess call has to come before the later clear can succeed.
    EXPECT_EQ(variantClear(&data), E_UNEXPECTED) << "a locked array stays";
    ASSERT_EQ(safeArrayUnaccessData(data.parray), S_OK);
    int32_t lower = -1;
    int32_t upper = -1;
    EXPECT_EQ(safeArrayGetLBound(data.parray, 1, &lower), S_OK);
    EXPECT_EQ(safeArrayGetUBound(data.parray, 1, &upper), S_OK);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 2);
    VARIANT copy;
    ASSERT_EQ(variantCopy(&copy, &data), S_OK);
    // The source is cleared before the copy is read, so the copy must own its bytes.
    EXPECT_EQ(variantClear(&data), S_OK);
    EXPECT_EQ(data.vt, VT_EMPTY);
    ASSERT_EQ(copy.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(std::memcmp(copy.parray->pvData, "xyz", 3), 0);
    EXPECT_EQ(variantClear(&copy), S_OK);

    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = sysAllocString(u"_self");
    VARIANT textCopy;
    ASSERT_EQ(variantCopy(&textCopy, &text), S_OK);
    EXPECT_NE(textCopy.bstrVal, text.bstrVal);
    EXPECT_EQ(bstrView(textCopy.bstrVal), u"_self");
    variantClear(&text);
    variantClear(&textCopy);
    EXPECT_EQ(safeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
}

// A container written against the real interfaces calls a moniker and a
// web browser by slot number.
TEST(ComRuntime, BindToStorageGetDisplayNameAndNavigate2LieInTheRealSlots)
{
    RecordingMoniker moniker;
    using BindToStorage = HRESULT (*)(IMoniker*, IBindCtx*, IMoniker*, REFIID, void**);
    using GetDisplayName = HRESULT (*)(IMoniker*, IBindCtx*, IMoniker*, LPOLESTR*);
    void* object = &moniker;
    // Slots run through the base interfaces: three of IUnknown, one of IPersist and four of
    // IPersistStream take 0 to 7, BindToObject has 8 and BindToStorage 9. The cast to IMoniker
    // before void makes sure that the address is the one holding this interface's table.
    EXPECT_EQ(slot<BindToStorage>(static_cast<void*>(static_cast<IMoniker*>(&moniker)),
                                  9)(&moniker, nullptr, nullptr, IID_IUnknown, &object),
              S_FALSE);
    LPOLESTR name = nullptr;
    EXPECT_EQ(slot<GetDisplayName>(static_cast<void*>(static_cast<IMoniker*>(&moniker)),
                                   20)(&moniker, nullptr, nullptr, &name),
              S_FALSE);
    EXPECT_EQ(moniker.bound, 1);
    EXPECT_EQ(moniker.named, 1);
    // A slot before them that the stand-in does not serve refuses.
    using IsDirty = HRESULT (*)(IMoniker*);
    EXPECT_EQ(slot<IsDirty>(static_cast<void*>(static_cast<IMoniker*>(&moniker)), 4)(&moniker),
              E_NOTIMPL);

    RecordingBrowser browser;
    using Navigate2 = HRESULT (*)(IWebBrowser2*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*);
    // Null arguments will do, as the recorder reads none of them; the test is about the slot
    // number.
    EXPECT_EQ(slot<Navigate2>(static_cast<void*>(static_cast<IWebBrowser2*>(&browser)),
                              52)(&browser, nullptr, nullptr, nullptr, nullptr, nullptr),
              S_FALSE);
    EXPECT_EQ(browser.navigated, 1);
}
