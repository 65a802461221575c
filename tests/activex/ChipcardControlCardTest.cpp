// The EBICS chip-card control, registered in a sandbox and created by class
// id in the test container, on a simulated SECCOS card behind a private
// pcscd: the PIN typed at its dialog through the container's message loop,
// the navigated form POST's signature checked by the openssl program.
#include "ActiveXLibrary.h"
#include "ControlContainer.h"

#include "EndToEndSupport.h"

#include "platform/ComOle.h"
#include "platform/ComRuntime.h"
#include "platform/Settings.h"
#include "platform/WindowSystem.h"

#include "support/CardFrontEnd.h"
#include "support/ChipcardPageRun.h"
#include "support/DejaVuFonts.h"
#include "support/RecordingHttpServices.h"
#include "support/SeccosCardImage.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace Com;
using NativeServiceTest::b64;
using NativeServiceTest::digest;
using NativeServiceTest::unb64;
namespace Image = ZsTest::SeccosImage;

namespace {

const std::u16string kChipcardProgId = u"EXPLORERPLUGIN.ExplorerChipcardPluginCtrl.1";

// Default value of a key below the user's Software\Classes, without trailing NULs. A missing key,
// a missing value and an empty text all give an empty string, which guidFromString then rejects in
// run.
std::u16string userClassValue(const std::u16string& keyPath)
{
    Platform::SettingsKey key;
    if (Platform::openSettingsKey(Platform::SettingsHive::CurrentUser,
                                  u"Software\\Classes\\" + keyPath, Platform::SettingsKeyRead,
                                  key) != Platform::SettingsSuccess) {
        return u"";
    }
    uint32_t type = 0;
    uint32_t size = 0;
    if (Platform::querySettingsValue(key, u"", &type, nullptr, &size) !=
        Platform::SettingsSuccess) {
        return u"";
    }
    std::u16string text(size / 2, u'\0');
    Platform::querySettingsValue(key, u"", &type, text.data(), &size);
    while (!text.empty() && text.back() == u'\0') {
        text.pop_back();
    }
    return text;
}

intptr_t pageProcedure(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                       intptr_t lParam)
{
    return Platform::defaultWindowProcedure(window, message, wParam, lParam);
}

Platform::WindowHandle pageWindow()
{
    // A static, so the window class is registered once per process and each later fixture reuses
    // it.
    static const bool registered = [] {
        Platform::WindowClass windowClass;
        windowClass.name = u"ZsTestChipcardPage";
        windowClass.procedure = &pageProcedure;
        return Platform::registerWindowClass(windowClass);
    }();
    EXPECT_TRUE(registered);
    return Platform::createWindow(u"ZsTestChipcardPage", u"page", Platform::WindowStyleVisible, 0,
                                  0, 480, 320, nullptr);
}

using Page = ZsTest::TracedPage;

// Fixture that plays the page, the browser and the user at once. It hands itself as a DialogUser
// to playChipcardRun, which gets at the message loop, the keyboard, the trace and the posted
// result through the overrides below. run takes the control from registration to its result; close
// and the destructor take it down again.
class ChipcardControl : public ::testing::Test, protected ZsTest::DialogUser {
protected:
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    // The members, the page window among them, exist before this body runs. It puts the card into
    // reader slot 0, names the trace file in the user's settings and prepares the PARAMs still
    // without the bank's signature, so that a test can add its hash before run signs them.
    ChipcardControl()
    {
        front.insert(0, Image::make(options));
        NativeServiceTest::writeUserSettings(sandbox, "TraceFile=" + traceFile.string() + "\n");
        bankPem = NativeServiceTest::writePrivateKeyPem(dir.path() / "bank.pem",
                                                        ZsTest::chipcardBankKey());
        parameters = NativeServiceTest::bankPage("", "");
        parameters.erase("Type");
        parameters["ReturnURL"] = "http://127.0.0.1:1/result";
        ZsTest::addBankKeyParameters(parameters);
        coInitialize();
    }

    // Undoes whatever run got to, as an early failure leaves one or both pointers null. The
    // interface references go before the window, and the apartment ends last because COM objects
    // have to be released while it exists.
    ~ChipcardControl() override
    {
        if (active != nullptr) {
            active->Release();
        }
        if (oleObject != nullptr) {
            close();
        }
        Platform::destroyWindow(page);
        coUninitialize();
    }

    // The page goes: the control is closed and released.
    void close()
    {
        // The control is closed while it still has its site, and the site is taken away before the
        // reference goes. The null pointer keeps the destructor from closing a second time.
        oleObject->Close(0);
        oleObject->SetClientSite(nullptr);
        oleObject->Release();
        oleObject = nullptr;
    }

    std::string trace() const override { return ZsTest::readTestFile(traceFile); }

    // The apartment's loop as the hosting browser runs it: key messages go
    // to the control's TranslateAccelerator first, and only those it leaves
    // are dispatched.
    void pump()
    {
        Platform::WindowMessage message;
        while (Platform::peekMessage(message, true)) {
            const bool key = message.message == Platform::MessageKeyDown ||
                             message.message == Platform::MessageKeyUp ||
                             message.message == Platform::MessageChar;
            // S_OK means that the control has used the key; dispatching it as well could handle it
            // twice.
            if (key && active != nullptr && active->TranslateAccelerator(&message) == S_OK) {
                continue;
            }
            Platform::translateMessage(message);
            Platform::dispatchMessage(message);
        }
    }

    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Pumping and asking come before the deadline check, so done is asked at least once
            // even with a zero timeout.
            pump();
            if (done()) {
                return true;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                return false;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            // The wait is capped at 50 ms, since done may depend on something that sends no
            // message, such as the trace file. With 120 ms left it waits up to 50, with 20 left up
            // to 20.
            Platform::waitMessage(static_cast<uint32_t>(std::min<int64_t>(left.count(), 50)));
        }
    }

    bool resultPosted() const override { return !browser.navigations.empty(); }

    void typeAndEnter(const std::u16string& text) override
    {
        // Typed input goes to the window with the focus, so the control's window is focused first.
        // The closing pump delivers the keys before the caller goes on. active must be set, so
        // this works only after run has activated the control.
        Platform::WindowHandle window = nullptr;
        ASSERT_EQ(active->GetWindow(&window), S_OK);
        Platform::setFocus(window);
        Platform::inputText(text);
        Platform::inputKey(Platform::KeyReturn, true);
        Platform::inputKey(Platform::KeyReturn, false);
        pump();
    }

    // Registers the library, creates the control by its class id, loads the
    // PARAMs (with the bank's signature over them) and activates it in the
    // page; then plays the run to the navigation of its result, or up to
    // the page `stopAt` says (none: an error page).
    std::optional<ZsTest::Navigation> run(const std::function<bool(const Page&)>& stopAt = nullptr)
    {
        EXPECT_EQ(library.registerServer(), S_OK);
        CLSID clsid;
        EXPECT_TRUE(guidFromString(userClassValue(kChipcardProgId + u"\\CLSID"), clsid));
        void* object = nullptr;
        EXPECT_EQ(coCreateInstance(clsid, nullptr, IID_IOleObject, &object), S_OK);
        if (object == nullptr) {
            return std::nullopt;
        }
        oleObject = static_cast<IOleObject*>(object);
        oleObject->SetClientSite(&site);
        // Signed only now, because the signature covers the parameters and the test has set its
        // SigHashValue by this point. A signed parameter changed after this line would no longer
        // match.
        parameters["BankSignature"] = b64(NativeServiceTest::x002Signature(
            bankPem, NativeServiceTest::signedParameterText(parameters)));
        ZsTest::PropertyBag bag(parameters);
        void* persist = nullptr;
        EXPECT_EQ(oleObject->QueryInterface(IID_IPersistPropertyBag, &persist), S_OK);
        EXPECT_EQ(static_cast<IPersistPropertyBag*>(persist)->Load(&bag, nullptr), S_OK);
        static_cast<IPersistPropertyBag*>(persist)->Release();
        const Platform::DeviceRect area{0, 0, 480, 320};
        EXPECT_EQ(oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, page, &area),
                  S_OK);
        void* activeObject = nullptr;
        EXPECT_EQ(oleObject->QueryInterface(IID_IOleInPlaceActiveObject, &activeObject), S_OK);
        // This reference is kept, as pump and typeAndEnter use it until the test or the destructor
        // releases it.
        active = static_cast<IOleInPlaceActiveObject*>(activeObject);

        // A run ended by stopAt comes back as nullopt, just like one that did not reach its
        // result.
        if (!ZsTest::playChipcardRun(*this, options.cardPin, stopAt, std::chrono::seconds(60))) {
            return std::nullopt;
        }
        return browser.navigations[0];
    }

    Image::Options options = ZsTest::chipcardWithBankEntry();
    ZsTest::CardFrontEnd front;
    ZsTest::SettingsSandbox sandbox;
    ZsTest::TempDir dir;
    // Built from sandbox.folder(), so it has to stay declared after sandbox.
    std::filesystem::path traceFile = sandbox.folder() / "trace.txt";
    std::string bankPem;
    std::map<std::string, std::string> parameters;
    ZsTest::ActiveXLibrary library{"SealkitEBICSChipcard-x64"};
    ZsTest::Moniker moniker{u"http://127.0.0.1:1/bank/page"};
    ZsTest::WebBrowser browser;
    // Gets the addresses of moniker and browser, which are declared before it and therefore
    // outlive it.
    ZsTest::ClientSite site{&moniker, &browser};
    IOleObject* oleObject = nullptr;
    IOleInPlaceActiveObject* active = nullptr;
    Platform::WindowHandle page = pageWindow();
};

} // namespace

TEST_F(ChipcardControl, SignsWithTheCardAndTheNavigatedSignatureVerifies)
{
    const std::string hash = digest(EVP_sha256(), "order data");
    parameters["SigHashValue"] = b64(hash);
    const std::optional<ZsTest::Navigation> result = run();
    ASSERT_TRUE(result) << trace();
    EXPECT_EQ(result->url, "http://127.0.0.1:1/result");
    EXPECT_EQ(result->target, "result");
    ASSERT_TRUE(result->hasPostData);
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : ZsTest::formFields(result->postData)) {
        fields[name] = value;
    }
    ASSERT_EQ(fields["ReturnCode"], "0") << fields["ReturnMessage"] << trace();
    // The check uses the public half of the card's own key and the hash that was passed in, so it
    // does not depend on the control's word that signing worked.
    EXPECT_TRUE(NativeServiceTest::opensslVerifies(
        NativeServiceTest::writePublicKeyPem(dir.path() / "aut.pem", *Image::keys(options).aut),
        hash, unb64(fields["SignatureValue"]), false, dir.path()));
    const std::string text = trace();
    EXPECT_NE(text.find("Browser type:     Internet Explorer"), std::string::npos);
    // The PIN was typed during this run and must not show up in the trace.
    EXPECT_EQ(text.find(options.cardPin), std::string::npos);
    // The card has to be free as soon as the result is posted, while the control still exists; the
    // destructor closes it only later.
    EXPECT_TRUE(ZsTest::cardIsFree(front.vpcdReaderName(0)));
}

TEST_F(ChipcardControl, ThePageGoingAtThePinPageReleasesTheCard)
{
    parameters["SigHashValue"] = b64(digest(EVP_sha256(), "order data"));
    // The predicate stops the run at the first page that is not a status page, and run then
    // returns nullopt.
    EXPECT_FALSE(run([](const Page& shown) { return !shown.status; }));
    // The waiting PIN page holds the card. Without this check the last one would also pass if the
    // card had never been taken.
    EXPECT_FALSE(ZsTest::cardIsFree(front.vpcdReaderName(0))) << trace();
    // Released and cleared by hand, so that the destructor does not release it again.
    active->Release();
    active = nullptr;
    close();
    EXPECT_TRUE(ZsTest::cardIsFree(front.vpcdReaderName(0))) << trace();
}
