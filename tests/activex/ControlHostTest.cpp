// The control host's own checks, before a control gets the page's data.
#include "ControlHost.h"

#include "platform/ComRuntime.h"
#include "platform/Settings.h"

#include "support/SettingsSandbox.h"
#include "testserver/ComTestServer.h"

#include <gtest/gtest.h>

#include <string>

using namespace Com;

// Leads the host through three refusals: opening a class with no registration, registering a
// library whose path does not exist, and opening a registered class that lacks an interface the
// host asks for. The sandbox is set up before the registry key is written. The inner block
// destroys the host and the key before coUninitialize runs.
TEST(ControlHost, RefusesWhatCannotBeLoadedOrCreatedAsAControl)
{
    const ZsTest::SettingsSandbox sandbox;
    coInitialize();
    {
        ZsTest::ControlHost host("http://127.0.0.1:1/page");
        EXPECT_EQ(host.open(ComTestServer::CLSID_Counter, {}), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(ZsTest::ControlHost::registerLibrary("/nonexistent/control.so"),
                  CO_E_DLLNOTFOUND);

        const std::string server = ZS_COM_TEST_SERVER;
        // Widens char by char, which gives the right path as long as it is plain ASCII.
        const std::u16string path(server.begin(), server.end());
        Platform::SettingsKey key;
        ASSERT_EQ(Platform::createSettingsKey(Platform::SettingsHive::CurrentUser,
                                              u"Software\\Classes\\CLSID\\" +
                                                  guidToString(ComTestServer::CLSID_Counter) +
                                                  u"\\InprocServer32",
                                              Platform::SettingsKeyAllAccess, key, nullptr),
                  Platform::SettingsSuccess);
        // The size counts bytes, not characters: a path of 20 UTF-16 units gives 40, without a
        // terminating zero.
        ASSERT_EQ(Platform::setSettingsValue(key, u"", Platform::SettingsTypeString, path.data(),
                                             static_cast<uint32_t>(path.size() * 2)),
                  Platform::SettingsSuccess);
        // The counter is no embeddable object: it gets no PARAMs.
        EXPECT_EQ(host.open(ComTestServer::CLSID_Counter, {{"Mode", "sign"}}), E_NOINTERFACE);
        EXPECT_EQ(host.controlWindow(), nullptr);
    }
    coUninitialize();
}
