// The chip-card upload mode through the shipped host on a simulated SECCOS
// card behind a private pcscd: the payment file is chosen through zenity,
// stubbed on PATH, the posted "UploadFile" is inflated with zlib and the
// card's signature is checked with the openssl program.
#include "SigningCardRun.h"

#include "support/RecordingHttpServices.h"
#include "support/ScopedEnvironment.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace SigningCardRuns;
namespace Image = ZsTest::SeccosImage;

namespace {

const ZsTest::TestRsaKey& bankKey()
{
    return ZsTest::rsaTestKey(1024);
}

class UploadCardHostTest : public CardHostTest {
protected:
    UploadCardHostTest()
    {
        for (const auto& [name, value] : bankPage(kEbics, "upload")) {
            if (name != "Type") {
                parameters[name] = value;
            }
        }
        parameters["SecurityMethod"] = "X002/A005";
        parameters["TransactionDescription"] = b64(std::string("Upload 4711"));
        parameters["BankSignKeyModulus"] = b64(bankKey().publicKey.getModulus());
        parameters["BankSignKeyExponent"] = b64(bankKey().publicKey.getExponent());
        parameters["BankSignKeyNumber"] = "3";
        parameters["BankSignKeyVersion"] = "1";
        options.generation = 6;
        options.notepadContent = {{1, bankEntry("USER1", bankKeyHash(bankKey()))}};
        // The file chooser answers with the payment file and counts its
        // calls.
        const std::filesystem::path zenity = tools.path() / "zenity";
        std::ofstream(zenity) << "#!/bin/sh\ncase \"$*\" in *--file-selection*) echo x >> '"
                              << chooserCalls.string() << "'; echo '" << paymentFile.string()
                              << "'; exit 0;; esac\ncat >/dev/null\necho 1\n";
        std::filesystem::permissions(zenity, std::filesystem::perms::owner_all);
        writeFile(paymentFile, payment);
    }

    void signAsBank()
    {
        parameters.erase("BankSignature");
        parameters["BankSignature"] =
            b64(x002Signature(writePrivateKeyPem(dir.path() / "bank.pem", bankKey()),
                              signedParameterText(parameters)));
    }

    // Browses once on the file page, then presses the first button of
    // every page and types the PINs in turn; `onInsertPage` runs on the
    // insert-card page before its button is pressed.
    User uploader(std::vector<std::string> pins, std::function<void()> onInsertPage = {})
    {
        auto browsed = std::make_shared<bool>(false);
        const User typed = typing(std::move(pins));
        return [=](const Page& page) -> Answer {
            if (!*browsed && std::find(page.buttons.begin(), page.buttons.end(), "Browse") !=
                                 page.buttons.end()) {
                *browsed = true;
                return {"Browse", ""};
            }
            if (page.status == "Please insert your signature card!" && onInsertPage) {
                onInsertPage();
            }
            return typed(page);
        };
    }

    size_t chooserCallCount() const
    {
        std::ifstream in(chooserCalls);
        return static_cast<size_t>(
            std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
    }

    bool verifies(const ZsTest::TestRsaKey& key, const std::string& hash,
                  const std::string& signature, bool pss)
    {
        return opensslVerifies(writePublicKeyPem(dir.path() / "user.pem", key), hash, signature,
                               pss, dir.path());
    }

    ZsTest::TempDir tools;
    ZsTest::ScopedEnvironment searchPath{"PATH", pathWithoutLp(tools.path())};
    ZsTest::ScopedEnvironment display{"DISPLAY", ":42"};
    ZsTest::ScopedEnvironment wayland{"WAYLAND_DISPLAY", std::nullopt};
    std::filesystem::path chooserCalls = dir.path() / "chooser.txt";
    std::filesystem::path paymentFile = dir.path() / "order.txt";
    const std::string payment = "payment order 4711 for 12.50 EUR";
    Image::Options options;
};

// The card's authentication key signs the file, or with
// "CreateDigitalSignature" its digital-signature key after the signature
// PIN; the posted file is the chosen one, compressed.
TEST_F(UploadCardHostTest, TheCardSignsTheChosenFileThatOpensslVerifies)
{
    const struct {
        const char* method;
        const char* flags;
    } cases[] = {{"X002/A005", ""}, {"X002/A006", "CreateDigitalSignature"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        front.insert(0, Image::make(options));
        parameters["SecurityMethod"] = c.method;
        parameters["ModeFlags"] = c.flags;
        signAsBank();
        const bool digital = std::string(c.flags) == "CreateDigitalSignature";
        const CardRunEnd end =
            run(kEbics, "upload", c.flags,
                uploader(digital ? std::vector<std::string>{options.cardPin, options.signaturePin}
                                 : std::vector<std::string>{options.cardPin}));
        front.remove(0);
        ASSERT_TRUE(end.posted) << trace();
        ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
        EXPECT_EQ(ZsTest::inflateZlib(end.result.at("UploadFile")), payment);
        EXPECT_EQ(unb64(end.result.at("UploadFileName")), "order.txt");
        const Image::Keys keys = Image::keys(options);
        const std::string signature = unb64(end.result.at("SignatureValue"));
        if (digital) {
            EXPECT_TRUE(verifies(*keys.ds, sha256(sha256(payment)), signature, true));
        } else {
            EXPECT_TRUE(verifies(*keys.aut, sha256(payment), signature, false));
        }
        size_t pinPages = 0;
        for (const Page& page : end.pages) {
            pinPages += page.field.empty() ? 0 : 1;
        }
        EXPECT_EQ(pinPages, digital ? 2u : 1u);
        for (const std::string& pin : {options.cardPin, options.signaturePin}) {
            EXPECT_EQ(trace().find(pin), std::string::npos);
        }
        // The results are traced without the file.
        EXPECT_EQ(trace().find(b64(payment)), std::string::npos);
    }
}

// Without a card at the first start the insert-card page comes; its
// button starts the card without a new file choice.
TEST_F(UploadCardHostTest, TheInsertPageStartsTheCardWithoutANewFileChoice)
{
    signAsBank();
    bool insertPage = false;
    const CardRunEnd end = run(kEbics, "upload", "", uploader({options.cardPin}, [&] {
                                   insertPage = true;
                                   front.insert(0, Image::make(options));
                               }));
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_TRUE(insertPage);
    EXPECT_EQ(chooserCallCount(), 1u);
    EXPECT_TRUE(verifies(*Image::keys(options).aut, sha256(payment),
                         unb64(end.result.at("SignatureValue")), false));
}

// A failure after the card start (a wrong PIN): the error page's Retry
// starts the mode again at the file page, which keeps the chosen file; the
// card signs only after the summary was confirmed once more.
TEST_F(UploadCardHostTest, ARetryAfterTheCardStartLeadsBackToTheFilePageWithTheFileKept)
{
    front.insert(0, Image::make(options));
    signAsBank();
    std::string wrongPin = options.cardPin;
    wrongPin.back() = wrongPin.back() == '9' ? '0' : static_cast<char>(wrongPin.back() + 1);
    const User user = uploader({wrongPin, options.cardPin});
    size_t retries = 0;
    const CardRunEnd end = run(kEbics, "upload", "", [&](const Page& page) -> Answer {
        if (!page.buttons.empty() && page.buttons[0] == "Retry") {
            return retries++ == 0 ? Answer{"Retry", ""} : Answer{};
        }
        return user(page);
    });
    front.remove(0);
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(retries, 1u);
    EXPECT_EQ(ZsTest::inflateZlib(end.result.at("UploadFile")), payment);
    EXPECT_TRUE(verifies(*Image::keys(options).aut, sha256(payment),
                         unb64(end.result.at("SignatureValue")), false));
    EXPECT_EQ(chooserCallCount(), 1u);
    // The pages with buttons after the Retry page: the file page with the
    // file kept comes first, then its summary again.
    std::vector<const Page*> afterRetry;
    bool seenRetry = false;
    size_t summaries = 0;
    for (const Page& page : end.pages) {
        if (page.buttons.empty()) {
            continue;
        }
        if (page.buttons[0] == "Sign" && page.buttons.back() == "Print") {
            ++summaries;
        }
        if (seenRetry) {
            afterRetry.push_back(&page);
        }
        seenRetry = seenRetry || page.buttons[0] == "Retry";
    }
    ASSERT_FALSE(afterRetry.empty());
    EXPECT_NE(afterRetry[0]->message.find(paymentFile.string()), std::string::npos)
        << afterRetry[0]->message;
    EXPECT_EQ(afterRetry[0]->buttons.back(), "Browse");
    EXPECT_EQ(summaries, 2u);
}

// A card without a certificate of the user's authentication key ends an
// upload under "RequireUserSignKeyCertificate" with 206 before the PIN.
TEST_F(UploadCardHostTest, RequiringACertificateTheCardLacksEnds206BeforeThePin)
{
    options.certificates = false;
    front.insert(0, Image::make(options));
    parameters["ModeFlags"] = "RequireUserSignKeyCertificate";
    signAsBank();
    const CardRunEnd end =
        run(kEbics, "upload", "RequireUserSignKeyCertificate", uploader({options.cardPin}));
    ASSERT_TRUE(end.posted) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "206");
    EXPECT_EQ(end.result.at("ReturnMessage"),
              "Error: no user auth sign key certificate on chipcard, but mode flag "
              "'RequireUserSignKeyCertificate' is set.");
    for (const Page& page : end.pages) {
        EXPECT_TRUE(page.field.empty()) << page.message;
    }
}

} // namespace
