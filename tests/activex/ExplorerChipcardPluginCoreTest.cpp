/*
 * Checks the control's core by calling it directly: resolving URLs against the page's address,
 * navigating the browser, building post data and reading parameters. HostedControl creates a
 * control through its factory, sets the site if there is one and finds the core behind the OLE
 * pointer. The site supplies a moniker as the page's address and a browser that records
 * navigations, so the tests compare what arrived there. Site, moniker and browser are declared
 * before the control, so that it lets go of them before they are destroyed.
 */
#include "ExplorerChipcardPluginCore.h"
#include "CExplorerChipcardPluginCtrl.h"
#include "ControlContainer.h"

#include "platform/ComRuntime.h"
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace Com;
using namespace ZeroradaRudazazUdozar;

namespace {

// A control of the key-file library's classes on a client site.
class HostedControl {
public:
    // With a null site SetClientSite is not called at all, which leaves a control that was never
    // placed on a page.
    HostedControl(ZsTest::ClientSite* site)
    {
        coInitialize();
        void* object = nullptr;
        EXPECT_EQ(controlFactory().CreateInstance(nullptr, IID_IOleObject, &object), S_OK);
        oleObject = static_cast<IOleObject*>(object);
        if (site != nullptr) {
            oleObject->SetClientSite(site);
        }
    }
    ~HostedControl()
    {
        // Detaches the site before the last step, while the caller's site object still exists.
        oleObject->SetClientSite(nullptr);
        oleObject->Release();
        coUninitialize();
    }

    // The control behind its interface.
    ExplorerChipcardPluginCore& core()
    {
        // Steps back from the IOleObject part to the start of the control: if that part lies 16
        // bytes in, 16 are subtracted. This relies on the IUnknown pointer being the start of the
        // object.
        auto* control = reinterpret_cast<CExplorerChipcardPluginCtrl*>(
            reinterpret_cast<char*>(oleObject) - controlOffset());
        return *control->getCore();
    }

    IOleObject* oleObject = nullptr;

private:
    // One factory serves all hosted controls; it is built on first use and lives until the program
    // ends.
    static CExplorerChipcardPluginCtrl::CExplorerChipcardPluginCtrlFactory& controlFactory()
    {
        static CExplorerChipcardPluginCtrl::CExplorerChipcardPluginCtrlFactory factory;
        return factory;
    }
    std::ptrdiff_t controlOffset()
    {
        void* unknown = nullptr;
        oleObject->QueryInterface(IID_IUnknown, &unknown);
        // Gives back the reference that the query added. The constructor's reference keeps the
        // object alive, so the address in unknown can still be used for the subtraction.
        oleObject->Release();
        return reinterpret_cast<char*>(oleObject) - static_cast<char*>(unknown);
    }
};

} // namespace

TEST(ExplorerChipcardPluginCore, ResolveUrlTable)
{
    struct Case {
        const char16_t* page; // null: no moniker
        const char* url;
        const char* resolved;
    };
    // A plain name replaces what follows the last slash of the page, while a leading slash keeps
    // just scheme and host. A page without a path gets a slash added. Blanks around the page or
    // the URL are dropped. Without a usable page address the trimmed URL comes back unresolved.
    const Case cases[] = {
        {u"https://bank.example/dir/page.html", "name", "https://bank.example/dir/name"},
        {u"https://bank.example/dir/page.html", "/name", "https://bank.example/name"},
        {u"https://bank.example/dir/page.html", "  http://other/x  ", "http://other/x"},
        {u"https://bank.example/dir/page.html", "https://other/y", "https://other/y"},
        // The scheme counts only in lower case.
        {u"https://bank.example/dir/page.html", "HTTP://other/x",
         "https://bank.example/dir/HTTP://other/x"},
        {u"https://bank.example", "name", "https://bank.example/name"},
        {u"https://bank.example", "/name", "https://bank.example/name"},
        {u"  https://bank.example/a/  ", "b", "https://bank.example/a/b"},
        {u"no-scheme-page", "name", "name"},
        {nullptr, " name ", "name"},
    };
    for (const Case& c : cases) {
        // The moniker is built for the null case too, but the site is then given none, so the
        // control cannot see its empty name.
        ZsTest::Moniker moniker(c.page == nullptr ? u"" : c.page);
        ZsTest::ClientSite site(c.page == nullptr ? nullptr : &moniker, nullptr);
        HostedControl control(&site);
        EXPECT_EQ(control.core().resolveUrl(c.url), c.resolved) << c.url;
    }
}

TEST(ExplorerChipcardPluginCore, NavigationSendsHeadersTargetFlagsAndBody)
{
    ZsTest::Moniker moniker(u"http://127.0.0.1:8080/bank/page");
    ZsTest::WebBrowser browser;
    ZsTest::ClientSite site(&moniker, &browser);
    HostedControl control(&site);
    struct Case {
        const char* url;
        const char* target;
        const char* data;
        const char* contentType;
        const char* headerLine;
        // The type line comes first, then headerLine, each ended by CR LF. An empty headerLine
        // adds no line of its own.
        const char* headers;
    };
    const Case cases[] = {
        // A GET sends the type line with an empty type.
        {"result", "", "", "", "", "Content-Type: \r\n"},
        {"/result", "frame1", "a=1&b=%C3%A4", "application/x-www-form-urlencoded", "X-Run: 7",
         "Content-Type: application/x-www-form-urlencoded\r\nX-Run: 7\r\n"},
        {"r\xC3\xA4sult", "fr\xC3\xA4me", "x", "text/plain", "", "Content-Type: text/plain\r\n"},
    };
    for (const Case& c : cases) {
        control.core().navigate(c.url, c.target, c.data, c.contentType, c.headerLine);
    }
    ASSERT_EQ(browser.navigations.size(), 3u);
    // The two UTF-8 bytes C3 A4 have to arrive unchanged in the URL, not percent-encoded.
    const std::string resolved[] = {"http://127.0.0.1:8080/bank/result",
                                    "http://127.0.0.1:8080/result",
                                    "http://127.0.0.1:8080/bank/r\xC3\xA4sult"};
    for (size_t i = 0; i < 3; ++i) {
        const ZsTest::Navigation& n = browser.navigations[i];
        EXPECT_EQ(n.url, resolved[i]);
        EXPECT_EQ(n.target, cases[i].target);
        EXPECT_EQ(n.headers, cases[i].headers);
        EXPECT_EQ(n.flags, 12);
        // Just the first case has empty data, and it has to arrive with no body at all rather than
        // an empty one.
        EXPECT_EQ(n.hasPostData, std::string(cases[i].data) != "");
        EXPECT_EQ(n.postData, cases[i].data);
    }
    // The one reference left is the test's own.
    EXPECT_EQ(browser.references(), 1u) << "the browser is released";

    // A line break in the type or the header line would add lines: refused.
    control.core().navigate("result", "", "x", "text/plain\r\nX-Evil: 1", "");
    // A lone line feed is refused as well, not just the CR LF pair of the call above.
    control.core().navigate("result", "", "x", "text/plain", "X-Run: 7\nX-Evil: 1");
    EXPECT_EQ(browser.navigations.size(), 3u);
}

TEST(ExplorerChipcardPluginCore, NothingIsNavigatedWithoutABrowser)
{
    ZsTest::Moniker moniker(u"http://127.0.0.1/page");
    ZsTest::ClientSite site(&moniker, nullptr);
    HostedControl control(&site);
    EXPECT_EQ(control.core().getWebBrowser(), nullptr);
    control.core().navigate("result", "", "", "", "");
    HostedControl without(nullptr);
    EXPECT_EQ(without.core().getWebBrowser(), nullptr);
    without.core().navigate("result", "", "", "", "");
    // The site was asked and let go; nothing else holds it or its moniker.
    EXPECT_EQ(site.AddRef(), 3u);
    site.Release();
    EXPECT_EQ(moniker.AddRef(), 2u);
    moniker.Release();
}

TEST(ExplorerChipcardPluginCore, ResolvingAUrlGivesTheTaskAllocatorBack)
{
    ZsTest::Moniker moniker(u"http://127.0.0.1/dir/page");
    ZsTest::ClientSite site(&moniker, nullptr);
    HostedControl control(&site);
    IMalloc* malloc = nullptr;
    ASSERT_EQ(coGetMalloc(1, &malloc), S_OK);
    // The count can be read only from what AddRef returns, so it is raised and lowered again at
    // once. The same reading after the two calls has to match; a reference kept by resolveUrl
    // would make it higher.
    const ULONG before = malloc->AddRef();
    malloc->Release();
    EXPECT_EQ(control.core().resolveUrl("name"), "http://127.0.0.1/dir/name");
    EXPECT_EQ(control.core().resolveUrl("/name"), "http://127.0.0.1/name");
    EXPECT_EQ(malloc->AddRef(), before);
    // The first Release undoes the AddRef of the check, the second gives back the reference from
    // coGetMalloc.
    malloc->Release();
    malloc->Release();
}

TEST(ExplorerChipcardPluginCore, PostDataIsAByteArrayFromZero)
{
    VARIANT data;
    // The length is given explicitly, as the string would otherwise end at the zero byte. The zero
    // in the middle shows that the data is passed by length.
    ASSERT_EQ(ExplorerChipcardPluginCore::makePostData(std::string("a\0b", 3), &data), S_OK);
    ASSERT_EQ(data.vt, VT_ARRAY | VT_UI1);
    // Starting at -1 makes a call that sets nothing fail the checks. Both bounds are inclusive, so
    // 3 bytes run from 0 to 2.
    int32_t lower = -1;
    int32_t upper = -1;
    safeArrayGetLBound(data.parray, 1, &lower);
    safeArrayGetUBound(data.parray, 1, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 2);
    EXPECT_EQ(std::string(static_cast<const char*>(data.parray->pvData), 3),
              std::string("a\0b", 3));
    // Frees the array, so its bytes have to be read before this.
    variantClear(&data);
    EXPECT_EQ(ExplorerChipcardPluginCore::makePostData("x", nullptr), E_POINTER);
}

TEST(ExplorerChipcardPluginCore, ParamsSkipEmptyValuesAndPassWholeBankKeySets)
{
    ZsTest::PropertyBag bag({{"Mode", "sign"},
                             {"ReturnTarget", ""},
                             {"ReturnURL", "result"},
                             {"NewBankKeysSignature1", "sig"},
                             {"NewBankKeysSignKeyNumber1", "1"},
                             {"NewBankKeysSignKeyVersion1", "2"},
                             {"NewBankKeysSignKeyModulus1", "mod"},
                             {"NewBankKeysSignKeyExponent1", "exp"},
                             {"NewBankKeysSignKeyCertificate1", "cert"},
                             {"OrderData1", "first"},
                             {"OrderData2", ""},
                             {"OrderData3", "third"}});
    HostedControl control(nullptr);
    void* persist = nullptr;
    ASSERT_EQ(control.oleObject->QueryInterface(IID_IPersistPropertyBag, &persist), S_OK);
    EXPECT_EQ(static_cast<IPersistPropertyBag*>(persist)->Load(&bag, nullptr), S_OK);
    static_cast<IPersistPropertyBag*>(persist)->Release();

    const InputParameters& parameters = *control.core().getInputParameters();
    EXPECT_EQ(parameters.get("Mode"), "sign");
    EXPECT_EQ(parameters.get("ReturnURL"), "result");
    // The fallback text tells a parameter that was never stored from one stored as empty: the
    // empty ReturnTarget has to count as not given.
    EXPECT_EQ(parameters.get("ReturnTarget", "<unset>"), "<unset>");
    // Sets are numbered from 1, as in the parameter names, and the six values ending in 1 make one
    // set.
    ASSERT_EQ(parameters.countNewBankKeys(), 1);
    const auto keys = parameters.getNewBankKeys(1);
    EXPECT_EQ(keys.signKeyModulus, "mod");
    EXPECT_EQ(keys.signKeyExponent, "exp");
    EXPECT_EQ(keys.signKeyCertificate, "cert");
    // The first empty order data ends them.
    ASSERT_EQ(parameters.countOrderData(), 1);
    EXPECT_EQ(parameters.getOrderData(1), "first");
    // Every plain name was asked for, then set 1 and 2 of the bank keys.
    EXPECT_EQ(bag.reads.front(), "AdditionalPostData");
    // The bag holds no second set, so a read of this name shows that the search goes on after a
    // complete set.
    EXPECT_NE(std::find(bag.reads.begin(), bag.reads.end(), "NewBankKeysSignature2"),
              bag.reads.end());
}
