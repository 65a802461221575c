// The EBICS chip-card library in the fake browser on a simulated SECCOS card
// behind a private pcscd: the PIN typed at its dialog, the posted signature
// checked by the openssl program, and the card free for the next client once
// the run is over or the page goes.
#include "NpapiTestSupport.h"

#include "EndToEndSupport.h"

#include "platform/ChildProcess.h"

#include "support/CardFrontEnd.h"
#include "support/ChipcardPageRun.h"
#include "support/DejaVuFonts.h"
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

using namespace NpapiTest;
using NativeServiceTest::b64;
using NativeServiceTest::digest;
using NativeServiceTest::unb64;
using ZsFakeBrowser::BankHttpServer;
using ZsFakeBrowser::FakeBrowser;
namespace Image = ZsTest::SeccosImage;

namespace {

const std::string kChipcard = "application/x-quenor-sealkit-ebics-chipcard";
// What the trace shows as the PIN page comes up.
const std::string kPinPageTrace = "PIN retry counter: ";

using Page = ZsTest::TracedPage;

class ChipcardUser : public ::testing::Test, protected ZsTest::DialogUser {
protected:
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    ChipcardUser()
    {
        front.insert(0, Image::make(options));
        NativeServiceTest::writeUserSettings(settings, "TraceFile=" + traceFile.string() + "\n");
        bankPem = NativeServiceTest::writePrivateKeyPem(dir.path() / "bank.pem",
                                                        ZsTest::chipcardBankKey());
        parameters = NativeServiceTest::bankPage(kChipcard, "");
        parameters["ReturnURL"] = bank.url("/result");
        ZsTest::addBankKeyParameters(parameters);
    }

    Attributes attributes()
    {
        parameters["BankSignature"] = b64(NativeServiceTest::x002Signature(
            bankPem, NativeServiceTest::signedParameterText(parameters)));
        Attributes list = {{"width", "480"}, {"height", "320"}};
        for (const auto& [name, value] : parameters) {
            list.emplace_back(name, value);
        }
        return list;
    }

    std::string trace() const override { return ZsTest::readTestFile(traceFile); }

    bool resultPosted() const override { return !loadsTo(*browser, bank.url("/result")).empty(); }

    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override
    {
        return browser->pumpUntil(done, timeout);
    }

    void typeAndEnter(const std::u16string& text) override
    {
        if (!text.empty()) {
            browser->typeText(text);
        }
        browser->pressKey(Platform::KeyReturn);
    }

    // The posted result of the run, or none when it stops at the page
    // `stopAt` says (none: an error page).
    std::optional<Fields> run(const std::function<bool(const Page&)>& stopAt = nullptr)
    {
        browser.emplace();
        EXPECT_EQ(browser->load(deliverablePath("NP_SealkitEBICSChipcard-x86")), NPERR_NO_ERROR);
        EXPECT_EQ(browser->create(kChipcard, attributes()), NPERR_NO_ERROR);
        EXPECT_EQ(browser->setWindow(480, 320), NPERR_NO_ERROR);
        if (!ZsTest::playChipcardRun(*this, options.cardPin, stopAt, kRunTimeout)) {
            return std::nullopt;
        }
        return resultOf(loadsTo(*browser, bank.url("/result"))[0]);
    }

    // The fake browser program runs the page to the PIN page, then ends as
    // `ending` (its option) says and tells so; it must exit 0 with nothing
    // reported, the card let go by the library's teardown.
    void endTheProgramAtThePinPage(const std::string& ending, const std::string& told)
    {
        parameters["SigHashValue"] = b64(digest(EVP_sha256(), "order data"));
        std::vector<std::string> command = {ZS_FAKEBROWSER_PROGRAM,
                                            "--library",
                                            deliverablePath("NP_SealkitEBICSChipcard-x86"),
                                            "--width",
                                            "480",
                                            "--height",
                                            "320",
                                            "--wait-ms",
                                            std::to_string(kRunTimeout.count()),
                                            "--until-trace",
                                            traceFile.string(),
                                            kPinPageTrace,
                                            "--enter-at-trace",
                                            "(CardPleaseInsertMedium)",
                                            ending};
        for (const auto& [name, value] : attributes()) {
            command.push_back("--attr");
            command.push_back(name + "=" + value);
        }
        const std::filesystem::path errors = dir.path() / "stderr.txt";
        Platform::ChildProcess child(command, Platform::ChildProcess::Options{errors.string()});
        const Platform::ExitStatus status =
            child.wait(Platform::ChildProcess::Clock::now() + 2 * kRunTimeout);
        const std::string output(child.pending());
        const std::string reported = ZsTest::readTestFile(errors);
        EXPECT_TRUE(status.isExitCode(0)) << status.describe() << "\n" << output << reported;
        EXPECT_NE(output.find(told), std::string::npos) << output << trace();
        const std::string text = trace();
        const size_t pinPage = text.find(kPinPageTrace);
        ASSERT_NE(pinPage, std::string::npos) << text;
        // Let go by the teardown itself, not only by pcscd seeing the
        // process go.
        EXPECT_NE(text.find("ctExit: SCardDisconnect", pinPage), std::string::npos) << text;
        EXPECT_EQ(reported.find("Sanitizer"), std::string::npos) << reported;
        EXPECT_EQ(reported.find("runtime error"), std::string::npos) << reported;
        EXPECT_TRUE(ZsTest::cardIsFree(front.vpcdReaderName(0))) << trace();
    }

    Image::Options options = ZsTest::chipcardWithBankEntry();
    ZsTest::CardFrontEnd front;
    ZsTest::SettingsSandbox settings;
    ZsTest::TempDir dir;
    std::filesystem::path traceFile = settings.folder() / "trace.txt";
    BankHttpServer bank;
    std::string bankPem;
    std::map<std::string, std::string> parameters;
    std::optional<FakeBrowser> browser;
};

} // namespace

TEST_F(ChipcardUser, SignsWithTheCardAndThePostedSignatureVerifies)
{
    const std::string hash = digest(EVP_sha256(), "order data");
    parameters["SigHashValue"] = b64(hash);
    const std::optional<Fields> result = run();
    ASSERT_TRUE(result) << trace();
    ASSERT_EQ(result->at("ReturnCode"), "0") << result->at("ReturnMessage") << trace();
    EXPECT_TRUE(NativeServiceTest::opensslVerifies(
        NativeServiceTest::writePublicKeyPem(dir.path() / "aut.pem", *Image::keys(options).aut),
        hash, unb64(result->at("SignatureValue")), false, dir.path()));
    const std::string text = trace();
    EXPECT_NE(text.find("Browser type:     Netscape/SeaMonkey/Firefox/Safari"), std::string::npos);
    EXPECT_EQ(text.find(options.cardPin), std::string::npos);
    EXPECT_TRUE(ZsTest::cardIsFree(front.vpcdReaderName(0)));
}

TEST_F(ChipcardUser, ThePageGoingAtThePinPageReleasesTheCard)
{
    parameters["SigHashValue"] = b64(digest(EVP_sha256(), "order data"));
    EXPECT_FALSE(run([](const Page& page) { return !page.status; }));
    EXPECT_FALSE(ZsTest::cardIsFree(front.vpcdReaderName(0))) << trace();
    EXPECT_EQ(browser->destroy(), NPERR_NO_ERROR);
    EXPECT_TRUE(ZsTest::cardIsFree(front.vpcdReaderName(0))) << trace();
    EXPECT_EQ(browser->unload(), NPERR_NO_ERROR);
}

// The browser ends with the PIN page still up: no NPP_Destroy, no
// NP_Shutdown. What is left of the instance is torn down at the exit of
// the process, while what it uses is still there: the card is let go and
// nothing is reported.
TEST_F(ChipcardUser, AProcessThatEndsAtThePinPageReleasesTheCardAndExitsCleanly)
{
    endTheProgramAtThePinPage("--exit-with-page-up", "exit with the page up");
}

// The browser unloads the library with the PIN page still up: NP_Shutdown
// and dlclose without NPP_Destroy. The library is linked to stay mapped, so
// its unload runs nothing; the instance is torn down as the process ends,
// after the browser's table is gone and the browser's window with it.
TEST_F(ChipcardUser, AnUnloadAtThePinPageReleasesTheCardAsTheProcessEndsCleanly)
{
    endTheProgramAtThePinPage("--unload-with-page-up", "unload with the page up 0");
}
