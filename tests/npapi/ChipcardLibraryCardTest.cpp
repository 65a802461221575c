// The EBICS chip-card library in the fake browser on a simulated SECCOS card
// behind a private pcscd: the PIN typed at its dialog, the posted signature
// checked by the openssl program, and the card free for the next client once
// the run is over or the page goes.
#include "NpapiTestSupport.h"

#include "EndToEndSupport.h"

#include "support/CardFrontEnd.h"
#include "support/DejaVuFonts.h"
#include "support/SeccosCardImage.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <PCSC/winscard.h>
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

std::string tlv(unsigned char tag, const std::string& value)
{
    return std::string(1, static_cast<char>(tag)) +
           std::string(1, static_cast<char>(value.size())) + value;
}

// The bank's signing key, number 3 version 1, as the card's notepad keeps
// its hash value: SHA-256 over the exponent padded to the modulus length,
// then the modulus.
const ZsTest::TestRsaKey& bankKey()
{
    return ZsTest::rsaTestKey(1024);
}

std::string bankKeyHash()
{
    const std::string modulus = bankKey().publicKey.getModulus().toStdString();
    std::string exponent = bankKey().publicKey.getExponent().toStdString();
    exponent.insert(0, modulus.size() - exponent.size(), '\0');
    return digest(EVP_sha256(), exponent + modulus);
}

// The notepad record of the page's account (280, 12345678, USER1) with the
// bank key's hash value.
CardSim::Bytes bankEntry()
{
    const std::string bank =
        tlv(0xE1, tlv(0xC2, "280") + tlv(0xC3, "12345678") +
                      tlv(0xC4, std::string("003001\x03", 7) + bankKeyHash()) + tlv(0xC5, "\x07"));
    const std::string communication = tlv(0xE2, tlv(0xC6, "\x02") + tlv(0xC7, "ebics.example"));
    const std::string user = tlv(0xE3, tlv(0xC8, "USER1") + tlv(0xCA, "009002009002009002"));
    const std::string record = tlv(0xF0, tlv(0xC0, "002") + bank + communication + user);
    return CardSim::Bytes(record.begin(), record.end());
}

// Whether a client of its own gets the reader's card for itself: nobody
// else holds it.
bool cardIsFree(const std::string& reader)
{
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
        return false;
    }
    SCARDHANDLE handle = 0;
    DWORD protocol = 0;
    const LONG connected = SCardConnect(context, reader.c_str(), SCARD_SHARE_EXCLUSIVE,
                                        SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &handle, &protocol);
    if (connected == SCARD_S_SUCCESS) {
        SCardDisconnect(handle, SCARD_LEAVE_CARD);
    }
    SCardReleaseContext(context);
    return connected == SCARD_S_SUCCESS;
}

class ChipcardUser : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    ChipcardUser()
    {
        options.generation = 6;
        options.notepadContent = {{1, bankEntry()}};
        front.insert(0, Image::make(options));
        NativeServiceTest::writeUserSettings(settings, "TraceFile=" + traceFile.string() + "\n");
        bankPem = NativeServiceTest::writePrivateKeyPem(dir.path() / "bank.pem", bankKey());
        parameters = NativeServiceTest::bankPage(kChipcard, "");
        parameters["ReturnURL"] = bank.url("/result");
        parameters["SecurityMethod"] = "X002/A005";
        parameters["BankSignKeyModulus"] = b64(bankKey().publicKey.getModulus());
        parameters["BankSignKeyExponent"] = b64(bankKey().publicKey.getExponent());
        parameters["BankSignKeyNumber"] = "3";
        parameters["BankSignKeyVersion"] = "1";
        parameters["TransactionDescription"] = b64(std::string("Transfer 10.00 EUR"));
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

    std::string trace() const { return ZsTest::readTestFile(traceFile); }

    // A page as the trace shows it: its message and, unless it asks for
    // input, its status.
    struct Page {
        std::string message;
        std::optional<std::string> status;
    };

    std::vector<Page> pagesShown() const
    {
        std::vector<Page> pages;
        const std::string text = trace();
        const std::string message = "display message: ";
        const std::string status = "display status : ";
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = std::min(text.find('\n', at), text.size());
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            const size_t messageAt = line.find(message);
            const size_t statusAt = line.find(status);
            if (messageAt != std::string::npos) {
                pages.push_back(Page{line.substr(messageAt + message.size()), std::nullopt});
            } else if (statusAt != std::string::npos && !pages.empty()) {
                pages.back().status = line.substr(statusAt + status.size());
            }
        }
        return pages;
    }

    bool resultPosted() const { return !loadsTo(*browser, bank.url("/result")).empty(); }

    // Plays the run to its result, or up to the page `stopAt` says (false
    // for none, which stops on an error page): Enter on the insert-card
    // page, the card PIN and Enter on the page asking for it.
    std::optional<Fields> run(const std::function<bool(const Page&)>& stopAt = nullptr)
    {
        browser.emplace();
        EXPECT_EQ(browser->load(deliverablePath("NP_SealkitEBICSChipcard-x86")), NPERR_NO_ERROR);
        EXPECT_EQ(browser->create(kChipcard, attributes()), NPERR_NO_ERROR);
        EXPECT_EQ(browser->setWindow(480, 320), NPERR_NO_ERROR);
        for (size_t seen = 0;;) {
            browser->pumpUntil([&] { return pagesShown().size() > seen || resultPosted(); },
                               kRunTimeout);
            if (resultPosted()) {
                return resultOf(loadsTo(*browser, bank.url("/result"))[0]);
            }
            if (pagesShown().size() <= seen) {
                ADD_FAILURE() << "no page after page " << seen;
                return std::nullopt;
            }
            // Let the page be drawn (and its status written) before the
            // user acts on the page the dialog shows now.
            browser->pumpUntil([] { return false; }, std::chrono::milliseconds(100));
            const std::vector<Page> pages = pagesShown();
            seen = pages.size();
            const Page& page = pages.back();
            if (stopAt ? stopAt(page) : page.message.find("(Error") != std::string::npos) {
                return std::nullopt;
            }
            if (!page.status) {
                browser->typeText(std::u16string(options.cardPin.begin(), options.cardPin.end()));
                browser->pressKey(Platform::KeyReturn);
            } else if (page.status->find("(CardPleaseInsertMedium)") != std::string::npos) {
                browser->pressKey(Platform::KeyReturn);
            }
        }
    }

    Image::Options options;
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
    EXPECT_TRUE(cardIsFree(front.vpcdReaderName(0)));
}

TEST_F(ChipcardUser, ThePageGoingAtThePinPageReleasesTheCard)
{
    parameters["SigHashValue"] = b64(digest(EVP_sha256(), "order data"));
    EXPECT_FALSE(run([](const Page& page) { return !page.status; }));
    EXPECT_FALSE(cardIsFree(front.vpcdReaderName(0))) << trace();
    EXPECT_EQ(browser->destroy(), NPERR_NO_ERROR);
    EXPECT_TRUE(cardIsFree(front.vpcdReaderName(0))) << trace();
    EXPECT_EQ(browser->unload(), NPERR_NO_ERROR);
}
