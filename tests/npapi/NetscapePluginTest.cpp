// The plug-in host linked into the test, driven by the fake browser through
// the entry points: attribute copying, the size check, the handler table,
// the browser versions and the requests with their notifications.
#include "NetscapePlugin.h"
#include "NetscapePluginRegistry.h"
#include "NpapiBrowser.h"
#include "NpapiEntryPoints.h"
#include "NpapiMimeDescription.h"

#include "NpapiTestSupport.h"

#include "support/DejaVuFonts.h"

#include "Core/AsyncHttpResult.h"
#include "Core/ParameterNames.h"
#include "Dialog/TemplateGuiButtonCallback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <optional>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using namespace NpapiTest;
using SecurityApi::HeapObjectPtr;
using ZsFakeBrowser::BrowserOptions;
using ZsFakeBrowser::FakeBrowser;
using ZsFakeBrowser::PluginRequest;

namespace {

// Hands over the addresses of the entry points linked into the test program, so no library has to
// be loaded. A caller can clear single members of the returned copy to imitate a plug-in that
// lacks an entry point.
ZsFakeBrowser::EntryPoints linked()
{
    return {&NP_GetEntryPoints, &NP_Initialize, &NP_Shutdown, &NP_GetMIMEDescription, &NP_GetValue};
}

// The plug-in keeps its object in the instance's pdata, which has no type of its own. The result
// is usable only between a successful create and the destruction of the instance; pdata is null
// after a failed creation.
NetscapePlugin* pluginOf(FakeBrowser& browser)
{
    return static_cast<NetscapePlugin*>(browser.instance()->pdata);
}

const Attributes kSized = {{"width", "300"}, {"height", "200"}};

// Adds a valid width and height so that the size check passes and posts no error of its own. The
// list is taken by value, so the table entry a test passes in stays as it is.
Attributes sized(Attributes attributes)
{
    attributes.insert(attributes.end(), kSized.begin(), kSized.end());
    return attributes;
}

class LinkedHost : public ::testing::Test {
protected:
    // Starting again destroys the previous browser before the new one is attached, as emplace
    // replaces the held value. A failing ASSERT in here leaves only this helper, not the test that
    // called it.
    void start(BrowserOptions options = {})
    {
        browser.emplace(options);
        ASSERT_EQ(browser->attach(linked()), NPERR_NO_ERROR);
    }
    // Creates the instance and leads to the parameters it copied from the attributes. EXPECT is
    // used because ASSERT needs a function returning void. The reference belongs to the current
    // instance, so callers fetch it anew after each start().
    InputParameters& parametersOf(const Attributes& attributes)
    {
        EXPECT_EQ(browser->create("application/x-quenor-sealkit-ebics-software", attributes),
                  NPERR_NO_ERROR);
        return *pluginOf(*browser)->getInputParameters();
    }

    // Held as an optional so that a test can run several browsers one after another, ending each
    // with reset().
    std::optional<FakeBrowser> browser;
};

} // namespace

TEST_F(LinkedHost, AttributesAreCopiedByParameterNameInAnyCaseFirstOneCounting)
{
    // An empty value still counts as given: CancelURL yields "" and not the fallback "absent".
    // NotAParameter was passed too, but it is not a known name, so it yields the fallback just as
    // ReturnTarget does, which was never passed.
    start();
    InputParameters& parameters = parametersOf(sized({{"returnurl", "http://127.0.0.1:1/r"},
                                                      {"RETURNURL", "second"},
                                                      {"CancelURL", ""},
                                                      {"NotAParameter", "x"},
                                                      {"mode", "sign"}}));
    EXPECT_EQ(parameters.get(ParamName::ReturnURL), "http://127.0.0.1:1/r");
    EXPECT_EQ(parameters.get(ParamName::CancelURL, "absent"), "");
    EXPECT_EQ(parameters.get("NotAParameter", "absent"), "absent");
    EXPECT_EQ(parameters.get(ParamName::Mode), "sign");
    EXPECT_EQ(parameters.get(ParamName::ReturnTarget, "absent"), "absent");
}

TEST_F(LinkedHost, NullNamesAndValuesAreSkipped)
{
    start();
    // The names and values are writable arrays because newp takes char* and not const char*.
    char name0[] = "ReturnURL";
    char value1[] = "first";
    char name2[] = "returnURL";
    char value2[] = "second";
    char width[] = "width";
    char widthValue[] = "5";
    char height[] = "height";
    char heightValue[] = "5";
    // Names and values are paired by index. Pair 0 has no value and so does not claim ReturnURL,
    // pair 1 has no name, and pair 2 becomes the first usable ReturnURL, which is why "second" is
    // expected below.
    char* names[] = {name0, nullptr, name2, width, height};
    char* values[] = {nullptr, value1, value2, widthValue, heightValue};
    // This instance belongs to the test and is unknown to the fake browser, so the test itself
    // must pass it to destroy, which also clears its pdata.
    NPP_t instance{};
    ASSERT_EQ(browser->pluginFuncs().newp(nullptr, &instance, NP_EMBED, 5, names, values, nullptr),
              NPERR_NO_ERROR);
    auto* plugin = static_cast<NetscapePlugin*>(instance.pdata);
    EXPECT_EQ(plugin->getInputParameters()->get(ParamName::ReturnURL), "second");
    EXPECT_EQ(browser->pluginFuncs().destroy(&instance, nullptr), NPERR_NO_ERROR);
    EXPECT_EQ(instance.pdata, nullptr);
}

TEST_F(LinkedHost, NewBankKeySetsAreReadAsTheyAreComplete)
{
    struct Case {
        const char* name;
        Attributes attributes;
        int32_t sets;
        // The members run in the order signature, key number, key version, modulus, exponent,
        // certificate.
        NewBankKeys first;
    };
    // Sets are numbered from 1 and counted up to the first one lacking a signature, number or
    // version. A missing key does not end the count: with a modulus but no exponent the set still
    // counts, with both left empty. In the fourth case set 2 lacks its version, so the count is 1
    // although set 3 is complete.
    const Case cases[] = {
        {"a certificate wins over modulus and exponent",
         {{"NewBankKeysSignature1", "S"},
          {"NewBankKeysSignKeyNumber1", "1"},
          {"NewBankKeysSignKeyVersion1", "2"},
          {"NewBankKeysSignKeyModulus1", "M"},
          {"NewBankKeysSignKeyExponent1", "E"},
          {"NewBankKeysSignKeyCertificate1", "C"}},
         1,
         {"S", "1", "2", "", "", "C"}},
        {"a modulus without exponent stores neither",
         {{"NewBankKeysSignature1", "S"},
          {"NewBankKeysSignKeyNumber1", "1"},
          {"NewBankKeysSignKeyVersion1", "2"},
          {"NewBankKeysSignKeyModulus1", "M"}},
         1,
         {"S", "1", "2", "", "", ""}},
        {"modulus and exponent",
         {{"NewBankKeysSignature1", "S"},
          {"NewBankKeysSignKeyNumber1", "1"},
          {"NewBankKeysSignKeyVersion1", "2"},
          {"newbankkeyssignkeymodulus1", "M"},
          {"NewBankKeysSignKeyExponent1", "E"}},
         1,
         {"S", "1", "2", "M", "E", ""}},
        {"set 2 without version ends the sets before a complete set 3",
         {{"NewBankKeysSignature1", "S"},
          {"NewBankKeysSignKeyNumber1", "1"},
          {"NewBankKeysSignKeyVersion1", "2"},
          {"NewBankKeysSignature2", "S2"},
          {"NewBankKeysSignKeyNumber2", "3"},
          {"NewBankKeysSignature3", "S3"},
          {"NewBankKeysSignKeyNumber3", "4"},
          {"NewBankKeysSignKeyVersion3", "5"}},
         1,
         {"S", "1", "2", "", "", ""}},
        {"an empty signature ends the sets",
         {{"NewBankKeysSignature1", ""},
          {"NewBankKeysSignKeyNumber1", "1"},
          {"NewBankKeysSignKeyVersion1", "2"}},
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        InputParameters& parameters = parametersOf(sized(c.attributes));
        EXPECT_EQ(parameters.countNewBankKeys(), c.sets);
        // With no sets counted there is no set 1 to ask for.
        if (c.sets > 0) {
            EXPECT_EQ(parameters.getNewBankKeys(1), c.first);
        }
        // Ends the instance within its own round, so that anything reported while it is torn down
        // still carries this case's name.
        browser.reset();
    }
}

TEST_F(LinkedHost, OrderDataEndsAtTheFirstMissingOrEmptyValue)
{
    struct Case {
        Attributes attributes;
        std::vector<std::string> expected;
    };
    // In the first case number 3 is missing, so "d" at number 4 is never reached and the count is
    // 2. In the second an empty number 1 ends the list at once, and in the third a missing number
    // 1 does the same.
    const Case cases[] = {
        {{{"OrderData1", "a"}, {"orderdata2", "b"}, {"OrderData4", "d"}}, {"a", "b"}},
        {{{"OrderData1", ""}, {"OrderData2", "b"}}, {}},
        {{{"OrderData2", "b"}}, {}},
    };
    for (const Case& c : cases) {
        start();
        InputParameters& parameters = parametersOf(sized(c.attributes));
        // ASSERT and not EXPECT: with a wrong count the loop below would ask for values that do
        // not exist.
        ASSERT_EQ(parameters.countOrderData(), static_cast<int32_t>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // Order data is numbered from 1, while the expected values are indexed from 0.
            EXPECT_EQ(parameters.getOrderData(static_cast<int32_t>(i + 1)), c.expected[i]);
        }
        browser.reset();
    }
}

TEST_F(LinkedHost, TheSizeCheckPostsError902FromNewAndTheInstanceIgnoresWindows)
{
    struct Case {
        Attributes size;
        const char* message; // null: accepted
    };
    const char* widthMessage = "Plugin parameter 'width': must be greater or equal 1.";
    const char* heightMessage = "Plugin parameter 'height': must be greater or equal 1.";
    // Width is checked before height, so two bad values give the width message. A missing value or
    // one without leading digits, such as "abc", fails like 0, whereas "10px" passes as a width. 1
    // is the smallest value accepted, and the attribute names may be in any case.
    const Case cases[] = {
        {{{"width", "0"}, {"height", "0"}}, widthMessage},
        {{{"width", "-5"}, {"height", "10"}}, widthMessage},
        {{{"width", "abc"}, {"height", "10"}}, widthMessage},
        {{{"height", "10"}}, widthMessage},
        {{{"width", "10px"}, {"height", "0"}}, heightMessage},
        {{{"width", "10px"}}, heightMessage},
        {{{"WIDTH", "10px"}, {"Height", "1"}}, nullptr},
    };
    // One bank serves all rounds and keeps its record of requests, so each round notes the count
    // beforehand and expects exactly one more.
    ZsFakeBrowser::BankHttpServer bank;
    for (const Case& c : cases) {
        const size_t posted = bank.requestsTo("/result").size();
        SCOPED_TRACE(c.message == nullptr ? "accepted" : c.message);
        start();
        Attributes attributes = c.size;
        attributes.emplace_back("ReturnURL", bank.url("/result"));
        attributes.emplace_back("type", "application/x-quenor-sealkit-ebics-software");
        // A bad size does not make creation fail: the browser gets NPERR_NO_ERROR, and the error
        // travels to the ReturnURL as a posted result instead.
        ASSERT_EQ(browser->create("application/x-quenor-sealkit-ebics-software", attributes),
                  NPERR_NO_ERROR);
        // A good size posts nothing, so there is no result page to wait for and the round ends
        // here.
        if (c.message == nullptr) {
            EXPECT_TRUE(browser->requests().empty());
            EXPECT_FALSE(pluginOf(*browser)->isFailed());
            browser.reset();
            continue;
        }
        // Taken inside NPP_New, sent after it.
        ASSERT_EQ(browser->requests().size(), 1u);
        EXPECT_EQ(browser->requestsInFlight(), 1u);
        EXPECT_EQ(browser->requests()[0].target, "_self");
        // The failed instance refuses the window, so no plug-in window comes into being while the
        // result is still on its way.
        EXPECT_EQ(browser->setWindow(300, 200), NPERR_GENERIC_ERROR);
        EXPECT_EQ(browser->pluginWindow(), nullptr);
        // The POST was only queued during creation; the browser has to be pumped before it reaches
        // the bank and the answer loads in the frame.
        ASSERT_TRUE(
            browser->pumpUntil([&] { return !browser->frameLoads().empty(); }, kRunTimeout));
        const Fields result = resultOf(browser->frameLoads()[0]);
        EXPECT_EQ(result.at("ReturnCode"), "902");
        EXPECT_EQ(result.at("ReturnMessage"), c.message);
        EXPECT_EQ(bank.requestsTo("/result").size(), posted + 1);
        browser.reset();
    }
}

// The size check's POST fails inside NPP_New (here: the browser runs out of
// memory taking it): the browser forgets the instance, and so does the
// registry.
TEST_F(LinkedHost, AnInstanceWhoseCreationFailedIsNotKept)
{
    start();
    // The registry is shared by the whole process, so the test compares with the size before the
    // creation rather than with zero.
    const size_t before = NetscapePluginRegistry::instance().size();
    // The lambda captures nothing, which lets it convert to the plain function pointer of the
    // browser's table. Its std::bad_alloc must not leave the plug-in as an exception: the creation
    // below is expected to turn it into NPERR_OUT_OF_MEMORY_ERROR.
    browser->browserFuncs().posturlnotify = [](NPP, const char*, const char*, uint32_t, const char*,
                                               NPBool,
                                               void*) -> NPError { throw std::bad_alloc(); };
    EXPECT_EQ(browser->create("application/x-quenor-sealkit-ebics-software",
                              {{"width", "0"}, {"height", "200"}}),
              NPERR_OUT_OF_MEMORY_ERROR);
    EXPECT_EQ(browser->instance()->pdata, nullptr);
    EXPECT_EQ(NetscapePluginRegistry::instance().size(), before);
}

TEST_F(LinkedHost, WindowsWithoutHandleCreateNothing)
{
    start();
    parametersOf(kSized);
    // Both calls are answered with success, since a browser may take a window away or give one
    // without a handle at any time; the instance just builds neither dispatcher nor main object.
    EXPECT_EQ(browser->withdrawWindow(), NPERR_NO_ERROR);
    EXPECT_EQ(browser->setEmptyWindow(), NPERR_NO_ERROR);
    EXPECT_FALSE(pluginOf(*browser)->getEventDispatcher());
    EXPECT_FALSE(pluginOf(*browser)->getMain());
    // An instance with a null pdata has no plug-in behind it and is refused like a null instance
    // pointer.
    NPP_t unknown{};
    EXPECT_EQ(browser->pluginFuncs().setwindow(&unknown, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(browser->pluginFuncs().setwindow(nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(browser->pluginFuncs().destroy(nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(browser->pluginFuncs().newp(nullptr, nullptr, NP_EMBED, 0, nullptr, nullptr, nullptr),
              NPERR_INVALID_INSTANCE_ERROR);
}

TEST(NpapiEntryPoints, TheHandlerTableIsFilledAndTheNotificationEnteredInEachSystemsOrder)
{
    using ZsFakeBrowser::EntryOrder;
    struct Case {
        uint16_t version;
        EntryOrder order;
        NPError result;
        bool notifies;
    };
    // The high byte of the version is the major number and the low byte the minor one. So 9 and 27
    // are major 0 with notifications, 8 is major 0 from before them, and 0x0109 is major 1, which
    // is refused although its minor number is 9 as well.
    const Case cases[] = {
        {9, EntryOrder::Windows, NPERR_NO_ERROR, true},
        {9, EntryOrder::MacOs, NPERR_NO_ERROR, true},
        {9, EntryOrder::Linux, NPERR_NO_ERROR, true},
        {27, EntryOrder::MacOs, NPERR_NO_ERROR, true},
        {27, EntryOrder::Linux, NPERR_NO_ERROR, true},
        {8, EntryOrder::Windows, NPERR_NO_ERROR, false},
        {8, EntryOrder::MacOs, NPERR_NO_ERROR, false},
        {8, EntryOrder::Linux, NPERR_NO_ERROR, false},
        {0x0109, EntryOrder::Windows, NPERR_INCOMPATIBLE_VERSION_ERROR, false},
        {0x0109, EntryOrder::MacOs, NPERR_INCOMPATIBLE_VERSION_ERROR, false},
        {0x0109, EntryOrder::Linux, NPERR_INCOMPATIBLE_VERSION_ERROR, false},
    };
    // Indexed by the value of EntryOrder, so the names must stay in the order of its enumerators.
    const char* const orderNames[] = {"linux order", "windows order", "macos order"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + orderNames[static_cast<int>(c.order)]);
        BrowserOptions options;
        options.version = c.version;
        options.entryOrder = c.order;
        FakeBrowser browser(options);
        // Any non-null pointer serves as a mark here; it shows afterwards whether the plug-in
        // cleared the member or left it alone.
        browser.pluginFuncs().javaClass = &browser;
        EXPECT_EQ(browser.attach(linked()), c.result);
        const NPPluginFuncs& funcs = browser.pluginFuncs();
        // These checks hold for the refused version too: the handlers are filled in whatever
        // NP_Initialize says about the version.
        EXPECT_EQ(funcs.size, sizeof(NPPluginFuncs));
        EXPECT_EQ(funcs.version, 19);
        EXPECT_NE(funcs.newp, nullptr);
        EXPECT_NE(funcs.print, nullptr);
        EXPECT_EQ(funcs.event, nullptr);
        EXPECT_EQ(funcs.getvalue, nullptr);
        // Entering urlnotify and clearing javaClass go together, and both happen only for a
        // browser that can notify. For the others the mark set above is still in place.
        EXPECT_EQ(funcs.urlnotify != nullptr, c.notifies);
        EXPECT_EQ(funcs.javaClass == nullptr, c.notifies);
        const char url[] = "http://127.0.0.1:1/";
        // Without notifications the call must fail before it reaches the browser, so the error
        // code and the empty request list are checked as a pair.
        const NPError get = NpapiBrowser::getUrlNotify(browser.instance(), url, "_self", nullptr);
        EXPECT_EQ(get == NPERR_INCOMPATIBLE_VERSION_ERROR, !c.notifies);
        EXPECT_EQ(browser.requests().empty(), !c.notifies);
    }
}

TEST(NpapiEntryPoints, TheLinuxScanReadsNameAndDescriptionAndRefusesALibraryWithoutThem)
{
    FakeBrowser browser;
    ASSERT_EQ(browser.attach(linked()), NPERR_NO_ERROR);
    EXPECT_EQ(browser.pluginName(), "SealkitEBICSSoftware");
    EXPECT_EQ(browser.pluginDescription(), "Enables security software medium support for EBICS");
    EXPECT_NE(browser.pluginFuncs().newp, nullptr);

    // A variable the plug-in does not answer must leave the output as it was, which the preset
    // text makes visible.
    const char* text = "unchanged";
    EXPECT_EQ(NP_GetValue(nullptr, 3, &text), NPERR_INVALID_PARAM);
    EXPECT_STREQ(text, "unchanged");
    EXPECT_EQ(NP_GetValue(nullptr, NPPVpluginNameString, nullptr), NPERR_INVALID_PARAM);

    // Attaching without NP_GetValue is refused before any handler is entered, so newp is still
    // null afterwards.
    ZsFakeBrowser::EntryPoints withoutValue = linked();
    withoutValue.getValue = nullptr;
    FakeBrowser refusing;
    EXPECT_EQ(refusing.attach(withoutValue), NPERR_INVALID_PLUGIN_ERROR);
    EXPECT_EQ(refusing.pluginFuncs().newp, nullptr);
}

TEST(NpapiEntryPoints, NullTablesAreRefusedAndAfterShutdownNoBrowserCallIsMade)
{
    EXPECT_EQ(NP_GetEntryPoints(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
    EXPECT_EQ(NP_Initialize(nullptr, nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
    FakeBrowser browser;
    ASSERT_EQ(browser.attach(linked()), NPERR_NO_ERROR);
    // From here on the wrappers behave as with a browser too old for notifications: they return
    // the version error without touching the browser, and the user agent is empty.
    ASSERT_EQ(NP_Shutdown(), NPERR_NO_ERROR);
    EXPECT_EQ(
        NpapiBrowser::getUrlNotify(browser.instance(), "http://127.0.0.1:1/", nullptr, nullptr),
        NPERR_INCOMPATIBLE_VERSION_ERROR);
    EXPECT_EQ(NpapiBrowser::postUrlNotify(browser.instance(), "http://127.0.0.1:1/", nullptr, 0, "",
                                          0, nullptr),
              NPERR_INCOMPATIBLE_VERSION_ERROR);
    EXPECT_EQ(NpapiBrowser::userAgent(browser.instance()), "");
    EXPECT_TRUE(browser.requests().empty());
}

TEST(NpapiEntryPoints, PrintingLeavesTheFullPageToTheBrowser)
{
    FakeBrowser browser;
    ASSERT_EQ(browser.attach(linked()), NPERR_NO_ERROR);
    NPPrint full{};
    full.mode = NP_FULL;
    // Set to 1 first, so that the 0 expected below can only come from the print call. It tells the
    // browser that the plug-in did not print and that the page is the browser's to print.
    full.print.fullPrint.pluginPrinted = 1;
    browser.pluginFuncs().print(browser.instance(), &full);
    EXPECT_EQ(full.print.fullPrint.pluginPrinted, 0);
    NPPrint embedded{};
    embedded.mode = NP_EMBED;
    // The address is a mark and never used as a printer; it must come back unchanged because
    // embedded printing does nothing.
    embedded.print.embedPrint.platformPrint = &browser;
    browser.pluginFuncs().print(browser.instance(), &embedded);
    EXPECT_EQ(embedded.print.embedPrint.platformPrint, &browser);
    // A null instance or a null print structure must simply be tolerated, as print returns nothing
    // that could report an error.
    browser.pluginFuncs().print(nullptr, &full);
    browser.pluginFuncs().print(browser.instance(), nullptr);
}

TEST(NpapiMimeDescription, EachDeliverableDeclaresItsTypeWithAndWithoutTheVersion)
{
    // The two type names are separated by a bar in mimeTypes. The Unix form writes each as type,
    // extensions and description divided by colons, joined by semicolons; the two colons in a row
    // are the empty list of extensions. A type without declared names gives an empty string.
    const NpapiTypeDeclaration ebics = npapiTypeDeclaration(PluginType::EbicsChipcard);
    EXPECT_EQ(ebics.mimeTypes, "application/x-quenor-sealkit-ebics-chipcard|"
                               "application/x-quenor-sealkit-ebics-chipcard-3.1.19.0");
    EXPECT_EQ(unixMimeDescription(ebics),
              "application/x-quenor-sealkit-ebics-chipcard::Enables smartcard support for EBICS;"
              "application/x-quenor-sealkit-ebics-chipcard-3.1.19.0::Enables smartcard support "
              "for EBICS");
    EXPECT_TRUE(npapiTypeDeclaration(PluginType::InitCard).mimeTypes.empty());
    EXPECT_EQ(unixMimeDescription(npapiTypeDeclaration(PluginType::InitSoft)), "");
}

TEST(NetscapePluginBuffer, HeaderLinesEndWithLineFeedsAndTheLengthCountsTheDataOnly)
{
    struct Case {
        std::string data;
        std::string type;
        std::string header;
        std::string expected;
    };
    // The extra header line goes between type and length and is left out when empty, and a blank
    // line parts head from data. In the last case the data holds a NUL, so both strings need
    // explicit lengths: 18 bytes for each header line, 1 for the blank line and 3 of data make 40.
    const Case cases[] = {
        {"a=1&b=2", "application/x-www-form-urlencoded", "",
         "Content-type: application/x-www-form-urlencoded\nContent-length: 7\n\na=1&b=2"},
        {"<x/>", "application/xml", "X-Bank: 1",
         "Content-type: application/xml\nX-Bank: 1\nContent-length: 4\n\n<x/>"},
        {"", "text/plain", "", "Content-type: text/plain\nContent-length: 0\n\n"},
        {std::string("\0\n\r", 3), "x/y", "",
         std::string("Content-type: x/y\nContent-length: 3\n\n\0\n\r", 40)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NetscapePlugin::postBuffer(c.data, c.type, c.header), c.expected);
    }
}

namespace {

// The answer stream of a request as the browser opens it; the test writes
// and ends it, alone or between the writes of another stream.
class AnswerStream {
public:
    // The plug-in is given the address of stream_, so the object must stay where it was built. It
    // also keeps pointers into the request's URL and the headers, so both have to outlive it.
    AnswerStream(FakeBrowser& browser, const PluginRequest& request, const char* headers = nullptr)
        : browser_(browser)
    {
        stream_.url = request.url.c_str();
        stream_.notifyData = request.notifyData;
        stream_.headers = headers;
        uint16_t type = NP_NORMAL;
        EXPECT_EQ(
            browser_.pluginFuncs().newstream(browser_.instance(), nullptr, &stream_, 0, &type),
            NPERR_NO_ERROR);
    }
    // The chunk is a copy because the write handler takes a pointer to writable memory. The
    // plug-in takes every chunk whole, also one it will drop. The offset runs on per stream: after
    // "<cur" the next write starts at 4.
    void write(std::string chunk)
    {
        const auto length = static_cast<int32_t>(chunk.size());
        EXPECT_EQ(browser_.pluginFuncs().writeready(browser_.instance(), &stream_), 0x0FFFFFFF);
        EXPECT_EQ(browser_.pluginFuncs().write(browser_.instance(), &stream_, offset_, length,
                                               chunk.data()),
                  length);
        offset_ += length;
    }
    // Ending the stream does not complete the request; the result stays unfinished until the
    // notification arrives.
    void end()
    {
        EXPECT_EQ(browser_.pluginFuncs().destroystream(browser_.instance(), &stream_, NPRES_DONE),
                  NPERR_NO_ERROR);
    }

private:
    FakeBrowser& browser_;
    NPStream stream_{};
    int32_t offset_ = 0;
};

// An instance without a window, whose XML POSTs the test completes by hand
// through the handlers as the browser would.
class Requests : public LinkedHost {
protected:
    void SetUp() override
    {
        start();
        parametersOf(kSized);
        // Not owned: the object goes away with the browser's instance.
        plugin = pluginOf(*browser);
    }
    // The returned result is the same object the plug-in fills in later, so a test can watch it
    // before and after the notification. Posting again while an earlier XML POST is unanswered
    // replaces that one.
    HeapObjectPtr<AsyncHttpResult> postXml(const std::string& data = "<q/>")
    {
        auto result = SecurityApi::makeHeapObject<AsyncHttpResult>();
        BrowserCallbacks::HttpPostXmlParams params;
        params.url = "http://127.0.0.1:1/xml";
        params.timeoutSeconds = 5;
        params.data = data;
        params.result = result;
        plugin->httpPostXml(params);
        return result;
    }
    // Delivers a whole answer but no notification, so that tests can place notify() where they
    // need it. Passing last() directly is fine, as the temporary lives until this call returns.
    void stream(const PluginRequest& request, const std::vector<std::string>& chunks,
                const char* headers = nullptr)
    {
        AnswerStream answer(*browser, request, headers);
        for (const std::string& chunk : chunks) {
            answer.write(chunk);
        }
        answer.end();
    }
    // The notification data is what tells the requests apart, since the XML POSTs all go to the
    // same URL.
    void notify(const PluginRequest& request, NPReason reason)
    {
        browser->pluginFuncs().urlnotify(browser->instance(), request.url.c_str(), reason,
                                         request.notifyData);
    }
    // Returns a copy, so what a test noted stays valid when further requests are added to the
    // browser's list. There must have been at least one request.
    PluginRequest last() const { return browser->requests().back(); }

    NetscapePlugin* plugin = nullptr;
};

} // namespace

TEST_F(Requests, TargetsDefaultToSelfAndXmlPostsGoWithoutTarget)
{
    // An empty target means the instance's own frame and becomes "_self", while a named one is
    // passed on. The XML POST has no target at all, which makes the browser deliver the answer to
    // the plug-in as a stream instead of loading it into a frame.
    plugin->httpGet({"", "http://127.0.0.1:1/get"});
    plugin->httpGet({"frame2", "http://127.0.0.1:1/get"});
    plugin->httpPost({"", "http://127.0.0.1:1/post", "d", "text/plain", ""});
    postXml();
    const std::vector<PluginRequest> requests = browser->requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].target, "_self");
    EXPECT_EQ(requests[1].target, "frame2");
    EXPECT_EQ(requests[2].target, "_self");
    EXPECT_EQ(requests[3].target, std::nullopt);
    EXPECT_EQ(requests[3].buffer, "Content-type: application/xml\nContent-length: 4\n\n<q/>");
    // Each request has notification data of its own.
    EXPECT_NE(requests[0].notifyData, requests[1].notifyData);
    EXPECT_NE(requests[2].notifyData, requests[3].notifyData);
}

TEST_F(Requests, LineBreaksInTheContentTypeOrHeaderLineAreNotPosted)
{
    // Type and header line are written into the head of the post buffer, where a line feed ends a
    // line; a break inside them would add header lines or start the body early. A plain POST has
    // no result to report to, so it is just not sent.
    plugin->httpPost({"", "http://127.0.0.1:1/post", "d", "text/plain\r\nX-Injected: 1", ""});
    plugin->httpPost({"", "http://127.0.0.1:1/post", "d", "text/plain", "X-A: 1\nX-B: 2"});
    EXPECT_TRUE(browser->requests().empty());
    auto result = SecurityApi::makeHeapObject<AsyncHttpResult>();
    BrowserCallbacks::HttpPostXmlParams params;
    params.url = "http://127.0.0.1:1/xml";
    params.additionalHeaderLine = "X-A: 1\r\n\r\nbody";
    params.result = result;
    plugin->httpPostXml(params);
    EXPECT_TRUE(browser->requests().empty());
    // The refusal finishes the result at once; otherwise whoever waits for this request would wait
    // for a notification that cannot come.
    EXPECT_TRUE(result->finished);
    EXPECT_FALSE(result->successful);
    EXPECT_EQ(result->errorText, "Communication error.");
}

TEST_F(Requests, AnAnswerInChunksIsJoinedAndOnlyItsOwnNotificationCompletesItOnce)
{
    const auto result = postXml();
    const PluginRequest xml = last();
    plugin->httpGet({"", "http://127.0.0.1:1/get"});
    const PluginRequest get = last();
    stream(xml, {"<a>", "bc", "</a>"});
    // The answer is complete by now, but this notification belongs to the GET and must not finish
    // the XML POST.
    notify(get, NPRES_DONE);
    EXPECT_FALSE(result->finished);
    notify(xml, NPRES_DONE);
    EXPECT_TRUE(result->finished);
    EXPECT_TRUE(result->successful);
    EXPECT_EQ(result->responseText, "<a>bc</a>");
    // A second notification of the same request changes nothing.
    result->responseText = "kept";
    notify(xml, NPRES_NETWORK_ERR);
    EXPECT_TRUE(result->successful);
    EXPECT_EQ(result->responseText, "kept");
}

TEST_F(Requests, ANewStreamEmptiesTheBufferFirst)
{
    const auto result = postXml();
    const PluginRequest xml = last();
    // Both streams belong to the same request. Only the chunks of the second are joined, giving
    // "newer" and not "oldnewer".
    stream(xml, {"old"});
    stream(xml, {"new", "er"});
    notify(xml, NPRES_DONE);
    EXPECT_EQ(result->responseText, "newer");
}

TEST_F(Requests, ReasonsGiveTheirTexts)
{
    struct Case {
        NPReason reason;
        const char* text;
    };
    // 3 and -1 lie outside the reasons NPAPI defines, so they check the text for everything
    // unknown.
    const Case cases[] = {{NPRES_NETWORK_ERR, "Communication error."},
                          {NPRES_USER_BREAK, "Canceled by user."},
                          {3, "Unknown error occurred."},
                          {-1, "Unknown error occurred."}};
    for (const Case& c : cases) {
        const auto result = postXml();
        notify(last(), c.reason);
        EXPECT_TRUE(result->finished);
        EXPECT_FALSE(result->successful);
        EXPECT_EQ(result->errorText, c.text);
    }
}

TEST_F(Requests, AReplacedXmlPostIsNotCompletedByItsLateNotification)
{
    // Only the latest XML POST is awaited. The first is never finished, not even by its own
    // successful notification, and that notification must not be taken for the second one's
    // either.
    const auto first = postXml("<1/>");
    const PluginRequest firstRequest = last();
    const auto second = postXml("<2/>");
    notify(firstRequest, NPRES_DONE);
    EXPECT_FALSE(first->finished);
    EXPECT_FALSE(second->finished);
    stream(last(), {"two"});
    notify(last(), NPRES_DONE);
    EXPECT_EQ(second->responseText, "two");
}

// Streams of two requests open at once, their writes alternating: only the
// stream of the XML POST waited for makes its answer and its status; the
// other's bytes are taken and dropped.
TEST_F(Requests, OnlyTheStreamOfTheAwaitedXmlPostMakesItsAnswer)
{
    struct Stray {
        const char* name;
        bool ofReplacedPost; // else the element's own data, with no notification data
        const char* headers;
    };
    const Stray strays[] = {
        {"late answer of a replaced XML POST", true, "HTTP/1.1 200 OK\n"},
        {"late error page of a replaced XML POST", true, "HTTP/1.1 500 Internal Server Error\n"},
        {"data of the element itself", false, nullptr},
    };
    for (const Stray& c : strays) {
        // Both opening orders are tried, as the answer has to follow the stream's request and not
        // whichever stream was opened first or last.
        for (const bool strayOpensFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (strayOpensFirst ? ", opened first" : ""));
            postXml("<1/>");
            const PluginRequest replaced = last();
            const auto result = postXml("<2/>");
            const PluginRequest awaited = last();
            // A default request carries no notification data, so its stream belongs to no request
            // the plug-in made.
            const PluginRequest stray = c.ofReplacedPost ? replaced : PluginRequest{};
            // The optionals let either stream be opened first and build each in place, which
            // AnswerStream needs because the plug-in holds its address.
            std::optional<AnswerStream> own;
            std::optional<AnswerStream> other;
            if (strayOpensFirst) {
                other.emplace(*browser, stray, c.headers);
                other->write("<stale");
            }
            own.emplace(*browser, awaited, "HTTP/1.1 200 OK\n");
            own->write("<cur");
            if (!strayOpensFirst) {
                other.emplace(*browser, stray, c.headers);
                other->write("<stale");
            }
            // With the stray opened second, the writes arrive as "<cur", "<stale", "rent/>", "/>";
            // only the first and third may be joined, to "<current/>".
            own->write("rent/>");
            other->write("/>");
            other->end();
            // The element's own data was not requested with a notification, so none follows for
            // it.
            if (c.ofReplacedPost) {
                notify(stray, NPRES_DONE);
            }
            EXPECT_FALSE(result->finished);
            own->end();
            notify(awaited, NPRES_DONE);
            EXPECT_TRUE(result->finished);
            // Also in the rounds where the stray stream has status 500, as that status belongs to
            // the other request.
            EXPECT_TRUE(result->successful);
            EXPECT_EQ(result->responseText, "<current/>");
            EXPECT_EQ(result->errorText, "");
        }
    }
}

// The browser may report an XML POST done without a stream (an empty body):
// its answer is then empty, whatever the stream of the XML POST it replaced
// brought while that one was awaited.
TEST_F(Requests, AnXmlPostDoneWithoutAStreamHasNothingOfTheOneItReplaced)
{
    struct Replaced {
        const char* name;
        const char* headers;
        bool endsBeforeTheNewPost;
        bool notifiedLate;
    };
    // Between them the cases leave behind text, an error status, or a stream still open at the
    // moment of replacement. The error page matters for the status: if its 500 were kept, the new
    // XML POST would end as a communication error rather than as an empty success.
    const Replaced cases[] = {
        {"answer still being written", "HTTP/1.1 200 OK\n", false, false},
        {"whole answer", "HTTP/1.1 200 OK\n", true, false},
        {"whole answer and its late notification", "HTTP/1.1 200 OK\n", true, true},
        {"error page", "HTTP/1.1 500 Internal Server Error\n", true, false},
        {"answer without HTTP head", nullptr, false, true},
    };
    for (const Replaced& c : cases) {
        SCOPED_TRACE(c.name);
        postXml("<1/>");
        const PluginRequest replaced = last();
        // Opened while its own XML POST is still the awaited one, so these first bytes are rightly
        // collected. The next postXml() has to discard them, and what the stream writes afterwards
        // must be dropped.
        AnswerStream stale(*browser, replaced, c.headers);
        stale.write("<stale");
        if (c.endsBeforeTheNewPost) {
            stale.end();
        }
        const auto result = postXml("<2/>");
        const PluginRequest awaited = last();
        if (!c.endsBeforeTheNewPost) {
            stale.write("/>");
            stale.end();
        }
        if (c.notifiedLate) {
            notify(replaced, NPRES_DONE);
        }
        EXPECT_FALSE(result->finished);
        // No stream was opened for this request, so success with an empty text is the right
        // outcome.
        notify(awaited, NPRES_DONE);
        EXPECT_TRUE(result->finished);
        EXPECT_TRUE(result->successful);
        EXPECT_EQ(result->responseText, "");
        EXPECT_EQ(result->errorText, "");
    }
}

// A notification that completes nothing, before any XML POST or while its
// answer is being written, leaves that answer as it is.
TEST_F(Requests, ANotificationThatCompletesNothingLeavesTheAnswerBeingWritten)
{
    // Notified before any XML POST exists, when there is no result that could be completed.
    plugin->httpGet({"", "http://127.0.0.1:1/get"});
    notify(last(), NPRES_DONE);
    const auto result = postXml();
    const PluginRequest xml = last();
    plugin->httpGet({"", "http://127.0.0.1:1/get"});
    const PluginRequest get = last();
    AnswerStream answer(*browser, xml);
    answer.write("ke");
    // Comes between the two writes of the XML answer. If it emptied the buffer, only "pt" would be
    // left.
    notify(get, NPRES_DONE);
    answer.write("pt");
    answer.end();
    EXPECT_FALSE(result->finished);
    notify(xml, NPRES_DONE);
    EXPECT_EQ(result->responseText, "kept");
}

TEST_F(Requests, AnAnswerWhoseStatusIsNotSuccessIsACommunicationError)
{
    struct Case {
        const char* headers;
        bool successful;
    };
    // The status counts as success at 200 and 204, but not at 199 or 302. The line with 199 has no
    // reason phrase, so the number must be readable without one. A null or empty head gives no
    // status to judge and is accepted.
    const Case cases[] = {
        {"HTTP/1.1 500 Internal Server Error\nContent-Type: text/html\n", false},
        {"HTTP/1.1 404 Not Found\n", false},
        {"HTTP/1.0 302 Found\nLocation: /x\n", false},
        {"HTTP/1.1 199\n", false},
        {"HTTP/1.1 200 OK\nContent-Type: application/xml\n", true},
        {"HTTP/1.1 204 No Content\n", true},
        // No HTTP head, as for an answer that did not come over HTTP.
        {nullptr, true},
        {"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers == nullptr ? "none" : c.headers);
        const auto result = postXml();
        stream(last(), {"<page/>"}, c.headers);
        notify(last(), NPRES_DONE);
        EXPECT_TRUE(result->finished);
        EXPECT_EQ(result->successful, c.successful);
        EXPECT_EQ(result->errorText, c.successful ? "" : "Communication error.");
        // The body of an error page is not handed on, so it cannot be mistaken for the bank's XML.
        EXPECT_EQ(result->responseText, c.successful ? "<page/>" : "");
    }
}

TEST_F(Requests, UrlsWithBlanksOrControlBytesAreNotSent)
{
    // The last URL ends in a NUL byte: 19 visible characters and the NUL make the given length of
    // 20. Without that length the string would stop before the NUL and be a valid URL.
    for (const std::string& url :
         {std::string("http://127.0.0.1:1/x\r\nX-Injected: 1"),
          std::string("http://127.0.0.1:1/a b"), std::string("http://127.0.0.1:1/\t"),
          std::string("http://127.0.0.1:1/\x7f"), std::string("http://127.0.0.1:1/\0", 20)}) {
        plugin->httpGet({"", url});
        plugin->httpPost({"", url, "d", "text/plain", ""});
        auto result = SecurityApi::makeHeapObject<AsyncHttpResult>();
        BrowserCallbacks::HttpPostXmlParams params;
        params.url = url;
        params.result = result;
        plugin->httpPostXml(params);
        // Only the XML POST has a result, which must finish with an error at once; the GET and the
        // plain POST are dropped silently.
        EXPECT_TRUE(result->finished);
        EXPECT_FALSE(result->successful);
        EXPECT_EQ(result->errorText, "Communication error.");
    }
    EXPECT_TRUE(browser->requests().empty());
}

namespace {

// What the worker is handed when an XML POST's wait ends.
struct Completions : SecurityApi::HeapObject {
    // Atomic, so that the count may be raised on one thread while the test reads it on another.
    std::atomic<int> runs{0};
    void completed() { ++runs; }
};

// An instance with a window and its dialog (no "type": no mode runs), whose
// XML POSTs wait with a time-out.
class WindowedRequests : public Requests {
protected:
    // Runs once, ahead of every window in this suite.
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    void SetUp() override
    {
        // The base creates the browser and the instance, which everything below needs.
        Requests::SetUp();
        // The test notifies by hand; the browser's own notifications wait.
        browser->setNotifyOrder([](const PluginRequest&, size_t) { return false; });
        ASSERT_EQ(browser->setWindow(300, 200), NPERR_NO_ERROR);
        // Shows the state these tests rely on: the window brought a dialog, and with it the wait
        // for answers, but no main object that would send requests of its own.
        ASSERT_TRUE(plugin->getDialog());
        ASSERT_FALSE(plugin->getMain());
    }
    // Like postXml(), but with a callback that raises the shared counter when the wait ends,
    // whether by an answer or by the time-out.
    HeapObjectPtr<AsyncHttpResult> postXmlWaiting(int32_t seconds)
    {
        auto result = SecurityApi::makeHeapObject<AsyncHttpResult>();
        BrowserCallbacks::HttpPostXmlParams params;
        params.url = "http://127.0.0.1:1/xml";
        params.timeoutSeconds = seconds;
        params.result = result;
        params.callback = TemplateGuiButtonCallback<Completions>::create(completions.get(),
                                                                         &Completions::completed);
        plugin->httpPostXml(params);
        return result;
    }

    // Shared by all XML POSTs of a test, so runs counts their completions together.
    HeapObjectPtr<Completions> completions = SecurityApi::makeHeapObject<Completions>();
};

} // namespace

TEST_F(WindowedRequests, AnAnswerAfterTheTimeOutLeavesTheResultToTheWorker)
{
    const auto result = postXmlWaiting(1);
    const PluginRequest xml = last();
    // No answer is given within the one second, so the counter reaches 1 through the time-out
    // alone.
    ASSERT_TRUE(browser->pumpUntil([&] { return completions->runs == 1; }, kRunTimeout));
    EXPECT_TRUE(plugin->getDialog()->hasDroppedResponseWait());
    stream(xml, {"<late/>"});
    notify(xml, NPRES_DONE);
    // The wait has been given up, so the late stream and its notification must write nothing: the
    // result may already be in the worker's hands.
    EXPECT_FALSE(result->finished);
    EXPECT_EQ(result->responseText, "");
    // The condition is never true, so this pumps for the full 200 milliseconds and gives a wrong
    // second completion time to show up.
    browser->pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(completions->runs, 1);
}

TEST_F(WindowedRequests, ALateNotificationOfTheRunBeforeAReturningWindowReachesNothing)
{
    const auto old = postXmlWaiting(30);
    const PluginRequest oldRequest = last();
    // Taking the window away and giving it back ends the old run and starts a new one. The wait of
    // 30 seconds is long enough not to run out in between.
    ASSERT_EQ(browser->withdrawWindow(), NPERR_NO_ERROR);
    ASSERT_EQ(browser->setWindow(300, 200), NPERR_NO_ERROR);
    stream(oldRequest, {"<old/>"});
    notify(oldRequest, NPRES_DONE);
    EXPECT_FALSE(old->finished);
    // The new run's own XML POST completes as ever.
    const auto fresh = postXmlWaiting(30);
    stream(last(), {"<new/>"});
    notify(last(), NPRES_DONE);
    EXPECT_TRUE(fresh->finished);
    EXPECT_EQ(fresh->responseText, "<new/>");
    // Both XML POSTs share the counter, but the test awaits a single completion, as only the new
    // one gets an answer.
    ASSERT_TRUE(browser->pumpUntil([&] { return completions->runs == 1; }, kRunTimeout));
}

// The window comes back while a stream of the old run's XML POST is still
// open: what it brings from then on reaches nothing, and the new run's XML
// POST completes with its own answer.
TEST_F(WindowedRequests, AStreamOpenWhileTheWindowReturnsLeavesTheNewRunsAnswerAlone)
{
    const auto old = postXmlWaiting(30);
    const PluginRequest oldRequest = last();
    AnswerStream late(*browser, oldRequest, "HTTP/1.1 200 OK\n");
    // These bytes arrive while the old run is still waiting, so at this moment they are part of a
    // valid answer.
    late.write("<ol");
    ASSERT_EQ(browser->withdrawWindow(), NPERR_NO_ERROR);
    ASSERT_EQ(browser->setWindow(300, 200), NPERR_NO_ERROR);
    const auto fresh = postXmlWaiting(30);
    const PluginRequest current = last();
    AnswerStream answer(*browser, current, "HTTP/1.1 200 OK\n");
    answer.write("<ne");
    // The old stream's second half falls between the halves of the new one; only "<ne" and "w/>"
    // may be joined, to "<new/>".
    late.write("d/>");
    answer.write("w/>");
    late.end();
    // Sent while the new answer is still open. It must neither finish the old result nor complete
    // or empty the new one.
    notify(oldRequest, NPRES_DONE);
    answer.end();
    notify(current, NPRES_DONE);
    EXPECT_FALSE(old->finished);
    EXPECT_TRUE(fresh->finished);
    EXPECT_TRUE(fresh->successful);
    EXPECT_EQ(fresh->responseText, "<new/>");
    ASSERT_TRUE(browser->pumpUntil([&] { return completions->runs == 1; }, kRunTimeout));
}
