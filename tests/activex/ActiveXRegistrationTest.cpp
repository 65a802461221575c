/*
 * Registers the control libraries into a sandboxed settings store and reads the resulting keys
 * back. Each test builds a SettingsSandbox first, then loads a library and calls its registration
 * exports. userString and classOf look below the current user's Software\Classes, going from a
 * ProgID to its class id and on to the keys of that class. Order matters where libraries share one
 * ProgID, because it then leads to whichever was registered last.
 */
#include "ActiveXLibrary.h"

#include "platform/ComOle.h"
#include "platform/ComRuntime.h"
#include "platform/Settings.h"
#include "platform/SettingsDocument.h"

#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

using namespace Com;
using ZsTest::ActiveXLibrary;

namespace {

// An empty name reads the key's default value. A missing key or value comes back as a marker text
// instead of a failure, so a test can compare with the marker to prove that a key is gone.
std::u16string userString(const std::u16string& keyPath, std::u16string_view name = u"")
{
    Platform::SettingsKey key;
    if (Platform::openSettingsKey(Platform::SettingsHive::CurrentUser,
                                  u"Software\\Classes\\" + keyPath, Platform::SettingsKeyRead,
                                  key) != Platform::SettingsSuccess) {
        return u"<no key>";
    }
    uint32_t type = 0;
    uint32_t size = 0;
    // Without a buffer the query only gives the size in bytes, hence the halving below: 10 bytes
    // make 5 UTF-16 units.
    if (Platform::querySettingsValue(key, name, &type, nullptr, &size) !=
        Platform::SettingsSuccess) {
        return u"<no value>";
    }
    std::u16string text(size / 2, u'\0');
    Platform::querySettingsValue(key, name, &type, text.data(), &size);
    // A stored terminator counts in the size, so trailing NULs are cut before the text is
    // compared.
    while (!text.empty() && text.back() == u'\0') {
        text.pop_back();
    }
    return text;
}

std::u16string widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::string narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// An unregistered ProgID gives the marker text, which is no GUID, so the expectation fails here
// and names the ProgID.
CLSID classOf(const std::u16string& progId)
{
    CLSID clsid;
    EXPECT_TRUE(guidFromString(userString(progId + u"\\CLSID"), clsid)) << narrow(progId);
    return clsid;
}

const std::u16string kChipcardProgId = u"EXPLORERPLUGIN.ExplorerChipcardPluginCtrl.1";
const std::u16string kKeyFileProgId = u"KEYLOOMPLUGIN.KeyloomPluginCtrl.1";

class Apartment {
public:
    Apartment() { coInitialize(); }
    ~Apartment() { coUninitialize(); }
};

std::string userFileText(const ZsTest::SettingsSandbox& sandbox)
{
    std::ifstream in(sandbox.userFile(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(ActiveXRegistration, RegistersTheControlPerUserAndUnregisteringRemovesEveryKey)
{
    ZsTest::SettingsSandbox sandbox;
    ActiveXLibrary library("SealkitEBICSSoftware-x64");
    ASSERT_EQ(library.registerServer(), S_OK);

    const CLSID clsid = classOf(kKeyFileProgId);
    const std::u16string key = u"CLSID\\" + guidToString(clsid);
    // realpath allocates with malloc, hence std::free as the deleter. The registered paths are
    // compared with this resolved form, not with the path given to dlopen.
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(library.path().c_str(), nullptr), &std::free);
    struct Row {
        std::u16string key;
        std::u16string name;
        std::u16string value;
    };
    for (const Row& row : {Row{key, u"", u"Sealkit-EBICS-Software"},
                           Row{key + u"\\InprocServer32", u"", widen(real.get())},
                           Row{key + u"\\InprocServer32", u"ThreadingModel", u"Apartment"},
                           Row{key + u"\\ProgID", u"", kKeyFileProgId},
                           Row{key + u"\\MiscStatus\\1", u"", u"131473"},
                           Row{key + u"\\ToolboxBitmap32", u"", widen(real.get()) + u", 1"},
                           Row{key + u"\\Version", u"", u"1.0"},
                           Row{kKeyFileProgId, u"", u"Sealkit-EBICS-Software"}}) {
        EXPECT_EQ(narrow(userString(row.key, row.name)), narrow(row.value)) << narrow(row.key);
    }
    // The type library's id is read from the class's own key and then leads to the TypeLib branch,
    // so the link between the two is tested as well.
    GUID typeLibrary;
    ASSERT_TRUE(guidFromString(userString(key + u"\\TypeLib"), typeLibrary));
    EXPECT_EQ(narrow(userString(u"TypeLib\\" + guidToString(typeLibrary) + u"\\1.0")),
              "KEYLOOMPLUGINLib 1.0");
    EXPECT_EQ(narrow(userString(u"TypeLib\\" + guidToString(typeLibrary) + u"\\1.0\\0\\win64")),
              real.get());

    // The container creates it by class id through the runtime.
    {
        // While the object lives the library must answer S_FALSE, and its release must bring S_OK.
        // The inner scope ends the apartment before the library is unregistered.
        Apartment apartment;
        void* object = nullptr;
        ASSERT_EQ(coCreateInstance(clsid, nullptr, IID_IObjectSafety, &object), S_OK);
        EXPECT_EQ(library.canUnloadNow(), S_FALSE);
        static_cast<IUnknown*>(object)->Release();
        EXPECT_EQ(library.canUnloadNow(), S_OK);
    }

    ASSERT_EQ(library.unregisterServer(), S_OK);
    // What is left are the folders of the classes, empty.
    const Platform::SettingsDocument left =
        Platform::SettingsDocument::parse(userFileText(sandbox));
    const std::set<std::u16string> folders = {
        u"Software\\Classes\\CLSID", u"Software\\Classes\\TypeLib", u"Software\\Classes\\Interface",
        u"Software\\Classes"};
    // Going through the whole stored file also catches a leftover key that the rows above do not
    // list.
    for (const Platform::SettingsKeyEntry& entry : left.keys()) {
        EXPECT_TRUE(folders.count(entry.path) == 1 && entry.values.empty()) << narrow(entry.path);
    }
    EXPECT_EQ(library.unregisterServer(), S_OK) << "unregistering twice is no failure";
}

TEST(ActiveXRegistration, TheSharedProgIdNamesTheLibraryRegisteredLast)
{
    ZsTest::SettingsSandbox sandbox;
    ActiveXLibrary ebics("SealkitEBICSChipcard-x64");
    ActiveXLibrary hbci("SealkitHBCIChipcard-x64");
    ASSERT_EQ(ebics.registerServer(), S_OK);
    const CLSID ebicsClass = classOf(kChipcardProgId);
    ASSERT_EQ(hbci.registerServer(), S_OK);
    const CLSID hbciClass = classOf(kChipcardProgId);
    EXPECT_FALSE(ebicsClass == hbciClass);
    // Only the shared ProgID was overwritten; both classes still have their own keys.
    for (const CLSID& clsid : {ebicsClass, hbciClass}) {
        EXPECT_NE(userString(u"CLSID\\" + guidToString(clsid) + u"\\InprocServer32"), u"<no key>");
    }
    EXPECT_EQ(narrow(userString(u"CLSID\\" + guidToString(hbciClass))), "Sealkit-HBCI-Chipcard");

    // Unregistering the other one leaves the ProgID with the last one.
    ASSERT_EQ(ebics.unregisterServer(), S_OK);
    // The ProgID now names the HBCI class, so removing the EBICS class must leave it alone. It
    // goes with the library it names.
    EXPECT_EQ(classOf(kChipcardProgId), hbciClass);
    EXPECT_EQ(userString(u"CLSID\\" + guidToString(ebicsClass)), u"<no key>");
    ASSERT_EQ(hbci.unregisterServer(), S_OK);
    EXPECT_EQ(userString(kChipcardProgId), u"<no key>");
}

TEST(ActiveXRegistration, EveryLibraryHasItsOwnIds)
{
    ZsTest::SettingsSandbox sandbox;
    std::set<std::u16string> seen;
    // Three of the libraries share a ProgID, so its class id is read right after each
    // registration, before the next one replaces it. The set has to take eight different ids, two
    // per library; a TypeLib key missing for two libraries would repeat the marker text and fail
    // as well.
    for (const char* name : {"SealkitEBICSChipcard-x64", "SealkitSecoder-x64",
                             "SealkitHBCIChipcard-x64", "SealkitEBICSSoftware-x64"}) {
        ActiveXLibrary library(name);
        ASSERT_EQ(library.registerServer(), S_OK) << name;
        const std::u16string progId =
            std::string(name) == "SealkitEBICSSoftware-x64" ? kKeyFileProgId : kChipcardProgId;
        const std::u16string clsid = guidToString(classOf(progId));
        EXPECT_TRUE(seen.insert(clsid).second) << name;
        EXPECT_TRUE(seen.insert(userString(u"CLSID\\" + clsid + u"\\TypeLib")).second) << name;
    }
}

TEST(ActiveXRegistration, RegisteringIntoAnUnwritableStoreReportsTheTypeLibrary)
{
    ZsTest::SettingsSandbox sandbox;
    // A folder where the user's file should be: nothing can be written.
    std::filesystem::create_directories(sandbox.userFile());
    ActiveXLibrary library("SealkitEBICSSoftware-x64");
    EXPECT_EQ(library.registerServer(), SELFREG_E_TYPELIB);
}
