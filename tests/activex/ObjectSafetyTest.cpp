/*
 * Checks which safety options the EBICS control grants a browser through IObjectSafety. The
 * library is registered in a sandbox, the class id is read back from the control's ProgID, and the
 * object is made by the library's class factory. Two tables of cases then call the interface's own
 * methods by their place in the function table. The registration has to come before the lookup,
 * and the sandbox before the registration.
 */
#include "ActiveXLibrary.h"

#include "platform/ComOle.h"
#include "platform/Settings.h"

#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

using namespace Com;
using ZsTest::ActiveXLibrary;

namespace {

// Serves both as a class id that the library does not offer and as an interface id that the object
// does not know.
const IID kMissing = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

// A COM object starts with a pointer to its table of functions; this takes the entry at the index.
// The caller passes the object again as the first argument, where the method expects it.
template <typename Function> Function slot(void* object, int index)
{
    return reinterpret_cast<Function>((*static_cast<void***>(object))[index]);
}

} // namespace

TEST(ObjectSafety, SafeForUntrustedDataNeverForScripting)
{
    ActiveXLibrary library("SealkitEBICSSoftware-x64");
    ZsTest::SettingsSandbox sandbox;
    ASSERT_EQ(library.registerServer(), S_OK);
    void* factory = nullptr;
    // The page's class id is not known to the test; the control's is the
    // one its ProgID names, and the factory of any other id is refused.
    ASSERT_EQ(library.classObject(kMissing, IID_IClassFactory, &factory),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);

    // The control through its registration.
    CLSID clsid;
    {
        Platform::SettingsKey key;
        ASSERT_EQ(Platform::openSettingsKey(
                      Platform::SettingsHive::CurrentUser,
                      u"Software\\Classes\\KEYLOOMPLUGIN.KeyloomPluginCtrl.1\\CLSID",
                      Platform::SettingsKeyRead, key),
                  Platform::SettingsSuccess);
        char16_t text[40] = {};
        uint32_t size = sizeof text;
        uint32_t type = 0;
        ASSERT_EQ(Platform::querySettingsValue(key, u"", &type, text, &size),
                  Platform::SettingsSuccess);
        // A class id in braces has 36 characters and two braces, 38 in all. The view leaves out
        // the terminator, for which the array of 40 has room.
        ASSERT_TRUE(guidFromString(std::u16string_view(text, 38), clsid));
    }
    ASSERT_EQ(library.classObject(clsid, IID_IClassFactory, &factory), S_OK);
    auto* classFactory = static_cast<IClassFactory*>(factory);
    void* object = nullptr;
    ASSERT_EQ(classFactory->CreateInstance(nullptr, IID_IObjectSafety, &object), S_OK);
    // The factory is done with; the created object lives on its own reference.
    classFactory->Release();

    // Slots: QueryInterface, AddRef, Release, GetInterfaceSafetyOptions,
    // SetInterfaceSafetyOptions.
    using GetSlot = HRESULT (*)(void*, REFIID, uint32_t*, uint32_t*);
    using SetSlot = HRESULT (*)(void*, REFIID, uint32_t, uint32_t);
    struct GetCase {
        const IID* riid;
        HRESULT result;
    };
    // The two options are expected even where the interface id is refused, so the outputs are
    // filled in before the result is decided.
    for (const GetCase& c :
         {GetCase{&IID_IUnknown, S_OK}, GetCase{&IID_IObjectSafety, S_OK},
          GetCase{&kMissing, E_NOINTERFACE}, GetCase{&IID_IDispatch, E_NOINTERFACE}}) {
        uint32_t supported = 0;
        uint32_t enabled = 0;
        EXPECT_EQ(slot<GetSlot>(object, 3)(object, *c.riid, &supported, &enabled), c.result);
        EXPECT_EQ(supported, INTERFACESAFE_FOR_UNTRUSTED_DATA);
        EXPECT_EQ(enabled, INTERFACESAFE_FOR_UNTRUSTED_DATA);
    }
    struct SetCase {
        const IID* riid;
        uint32_t mask;
        uint32_t enabled;
        HRESULT result;
    };
    // The mask names the bits to change and the second number gives their values. 2/3 succeeds
    // because only bit 2 is looked at; 2/0 fails because that option cannot be switched off; 1/1
    // and 3/3 fail because bit 1, for untrusted callers, is not offered; 0/0 asks for nothing.
    for (const SetCase& c :
         {SetCase{&IID_IUnknown, 1, 1, E_FAIL}, SetCase{&IID_IUnknown, 2, 2, S_OK},
          SetCase{&IID_IUnknown, 2, 0, E_FAIL}, SetCase{&IID_IUnknown, 0, 0, S_OK},
          SetCase{&IID_IUnknown, 3, 3, E_FAIL}, SetCase{&IID_IUnknown, 2, 3, S_OK},
          SetCase{&kMissing, 2, 2, E_NOINTERFACE}}) {
        EXPECT_EQ(slot<SetSlot>(object, 4)(object, *c.riid, c.mask, c.enabled), c.result)
            << c.mask << "/" << c.enabled;
    }
    static_cast<IUnknown*>(object)->Release();
}
