// A whole sign run of the EBICS key-file control, registered in a sandbox
// and hosted by the control host, played by keyboard: the result's form
// POST reaches the bank server and its signature verifies with openssl.
#include "ControlHost.h"

#include "EndToEndSupport.h"

#include "platform/ComRuntime.h"
#include "platform/Settings.h"

#include "BankHttpServer.h"
#include "support/DejaVuFonts.h"
#include "support/RdhKeyFileMaker.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace Com;
using ZsFakeBrowser::BankHttpServer;

namespace {

// The sign test types the same text as a UTF-16 literal, so the two must be changed together. It
// is also the text that must not turn up in the trace.
const std::string kPassword = "secret.word";
// The limit for one wait in the page loop, not for the whole run: each new page starts the time
// afresh.
constexpr std::chrono::seconds kRunTimeout{60};

// The value of a field of an url-encoded form.
std::optional<std::string> formField(const std::string& form, const std::string& name)
{
    // The equals sign belongs to the key, so a name that merely begins another field's name does
    // not match it.
    const std::string key = name + "=";
    size_t at = 0;
    // Compares only where a field begins, at 0 or just after an ampersand. In "A=1&ReturnCode=0"
    // the first comparison fails at 0, the ampersand is found at 3, and the key matches at 4.
    while (at < form.size() && form.compare(at, key.size(), key) != 0) {
        at = form.find('&', at);
        // Without a further ampersand the position becomes the form's size, which ends the loop
        // and means that the field is absent.
        at = at == std::string::npos ? form.size() : at + 1;
    }
    if (at >= form.size()) {
        return std::nullopt;
    }
    const size_t start = at + key.size();
    // For the last field find() gives npos; the difference is then still longer than what is left,
    // and substr cuts it to the end of the form.
    const std::string raw = form.substr(start, form.find('&', start) - start);
    std::string value;
    for (size_t i = 0; i < raw.size(); ++i) {
        // An escape needs two characters after the percent sign; a shortened one at the end is
        // copied as it stands. "a%2Bb+c" becomes "a+b c": the escaped plus survives, which a
        // base64 signature depends on.
        if (raw[i] == '%' && i + 2 < raw.size()) {
            value.push_back(static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            value.push_back(raw[i] == '+' ? ' ' : raw[i]);
        }
    }
    return value;
}

// Looks up the class id that the registration stored under the ProgID, so the library has to be
// registered first. The failures are non-fatal because the function returns a value.
CLSID keyFileControl()
{
    Platform::SettingsKey key;
    EXPECT_EQ(
        Platform::openSettingsKey(Platform::SettingsHive::CurrentUser,
                                  u"Software\\Classes\\KEYLOOMPLUGIN.KeyloomPluginCtrl.1\\CLSID",
                                  Platform::SettingsKeyRead, key),
        Platform::SettingsSuccess);
    char16_t text[64] = {};
    uint32_t type = 0;
    // The size is in bytes. Two bytes of the zeroed array are held back, so the last character
    // stays zero and the text is terminated whatever is read.
    uint32_t size = sizeof(text) - 2;
    Platform::querySettingsValue(key, u"", &type, text, &size);
    CLSID clsid;
    EXPECT_TRUE(guidFromString(text, clsid));
    return clsid;
}

class KeyFileControlUser : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    // Writes the key file, the bank's private key and the user settings before any control exists,
    // so the control finds the trace path and the key file's path when it starts.
    KeyFileControlUser()
    {
        ZsTest::RdhKeyFileOptions options;
        options.kind = ZsTest::RdhKind::Rdh2Ebics;
        options.password = kPassword;
        file = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
        bankKeyPem =
            NativeServiceTest::writePrivateKeyPem(dir.path() / "bank.pem", *file.bankSigningKey);
        NativeServiceTest::writeUserSettings(settings, "TraceFile=" + traceFile.string() +
                                                           "\nRdhDiskPath=" + file.path.string() +
                                                           "\n");
        coInitialize();
    }
    ~KeyFileControlUser() override
    {
        // The members are destroyed only after this body, so the host is ended by hand here;
        // otherwise it would let go of the control after COM had been shut down.
        host.reset();
        coUninitialize();
    }

    std::string trace() const { return ZsTest::readTestFile(traceFile); }

    // Reads the whole trace anew and returns the rest of the line after each mark, in the order
    // written. The list grows as the run goes on, so a caller can tell a new page by the size
    // alone.
    std::vector<std::string> pagesShown() const
    {
        std::vector<std::string> messages;
        const std::string text = trace();
        const std::string mark = "display message: ";
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
            const size_t start = at + mark.size();
            messages.push_back(text.substr(start, text.find('\n', start) - start));
        }
        return messages;
    }

    ZsTest::SettingsSandbox settings;
    ZsTest::TempDir dir;
    // Built from the settings folder, so it must stay declared after the sandbox.
    std::filesystem::path traceFile = settings.folder() / "trace.txt";
    BankHttpServer bank;
    ZsTest::RdhKeyFile file;
    std::string bankKeyPem;
    // Empty until the test has registered the library and started the bank page; the test also
    // empties it early to read the finished trace.
    std::optional<ZsTest::ControlHost> host;
};

} // namespace

TEST_F(KeyFileControlUser, SignsByKeyboardAndThePostedSignatureVerifies)
{
    // Appended piece by piece: GCC 12 at -O2 warns wrongly about the bounds
    // of a temporary in a chain of string additions.
    std::string library(ZS_ACTIVEX_DIR);
    library.append("/SealkitEBICSSoftware-x64.so");
    ASSERT_EQ(ZsTest::ControlHost::registerLibrary(library), S_OK);

    // The page's parameters are filled in first and signed last: the bank's signature is made over
    // text drawn from this map, so a parameter changed after that step would not match it.
    std::map<std::string, std::string> parameters =
        NativeServiceTest::bankPage("application/x-quenor-sealkit-ebics-software", "sign");
    parameters["ReturnURL"] = "/result";
    parameters["TransactionDescription"] = NativeServiceTest::b64("Order 4711");
    parameters["SecurityMethod"] = "X002/A005";
    // The raw digest is kept, because the same bytes go base64 coded to the control and later
    // uncoded to the verification.
    const std::string hash = NativeServiceTest::digest(EVP_sha256(), "order data");
    parameters["SigHashValue"] = NativeServiceTest::b64(hash);
    parameters["BankSignature"] = NativeServiceTest::b64(NativeServiceTest::x002Signature(
        bankKeyPem, NativeServiceTest::signedParameterText(parameters)));

    host.emplace(bank.url("/bank/page.html"));
    ASSERT_EQ(host->open(keyFileControl(), parameters), S_OK);
    // The key-file page, then the password page; what follows shows no
    // button.
    for (size_t seen = 0; host->navigations().empty(); ++seen) {
        std::vector<std::string> shown;
        ASSERT_TRUE(host->runUntil(
            [&] {
                shown = pagesShown();
                // Either event ends the wait. The run may navigate without showing another page,
                // and waiting for a page alone would then last until the time limit.
                return shown.size() > seen || !host->navigations().empty();
            },
            kRunTimeout))
            << trace();
        // When the navigation ended the wait, there may be no entry at index seen, so the loop
        // must be left before the list is read.
        if (!host->navigations().empty()) {
            break;
        }
        // An error page would otherwise only show as a time-out on the next wait; here its text
        // becomes the failure message.
        ASSERT_EQ(shown[seen].find("(Error"), std::string::npos) << shown[seen];
        // Let the page be drawn before the user acts on it.
        host->runUntil([] { return false; }, std::chrono::milliseconds(100));
        if (seen == 0) {
            const std::filesystem::path shot = dir.path() / "first-page.png";
            EXPECT_TRUE(host->screenshot(shot.string()));
            EXPECT_GT(std::filesystem::file_size(shot), 0u);
        }
        if (seen == 1) {
            host->typeText(u"secret.word");
        }
        // Return confirms the key-file page and, after the typing, the password page. Later pages
        // are only waited out.
        if (seen <= 1) {
            host->pressKey(Platform::KeyReturn);
        }
    }

    const ZsTest::Navigation& result = host->navigations().front();
    EXPECT_EQ(result.url, bank.url("/result"));
    EXPECT_EQ(result.target, "result");
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->status, 200);
    const std::vector<BankHttpServer::Request> posts = bank.requestsTo("/result");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].message.body, result.postData);
    // The request is expected without a user agent, just as the trace must hold no line for one.
    EXPECT_EQ(posts[0].message.header("user-agent"), "");
    EXPECT_EQ(formField(posts[0].message.body, "ReturnCode"), "0") << posts[0].message.body;
    const std::optional<std::string> signature = formField(posts[0].message.body, "SignatureValue");
    ASSERT_TRUE(signature);
    // Checked with the public half of userDecryptionKey, so this is the key of the file that the
    // control has to sign with, over the digest computed above.
    EXPECT_TRUE(NativeServiceTest::opensslVerifies(
        NativeServiceTest::writePublicKeyPem(dir.path() / "user.pub.pem", *file.userDecryptionKey),
        hash, NativeServiceTest::unb64(*signature), false, dir.path()));

    // Ends the control before the trace is read, so that what it writes while closing is searched
    // for the password too.
    host.reset();
    const std::string text = trace();
    EXPECT_NE(text.find("Browser type:     Internet Explorer"), std::string::npos) << text;
    EXPECT_EQ(text.find("UserAgent:"), std::string::npos);
    EXPECT_EQ(text.find(kPassword), std::string::npos);
}
