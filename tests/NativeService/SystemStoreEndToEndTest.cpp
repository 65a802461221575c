// Runs of the certificate-store modes through the shipped native host: the
// user's store in a test XDG_DATA_HOME, the bank's certificate under the
// deployment's root in the machine-wide settings, and zenity, the host's
// certificate chooser, stubbed on PATH.
#include "nmdriver/NativeMessagingDriver.h"

#include "EndToEndSupport.h"
#include "HostEvents.h"

#include "../PluginBasis/Upload/DtaRecords.h"
#include "Core/Tools.h"
#include "support/CertificateMaker.h"
#include "support/OpensslKeyMaker.h"
#include "support/PersonalStore.h"
#include "support/RsaKeyMaker.h"
#include "support/ScopedEnvironment.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <openssl/rsa.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace ZsTools;
using SecurityApi::ByteArray;
using ZeroradaRudazazUdozar::Tools::base64ToByteArray;

using namespace NativeServiceTest;

namespace {

ByteArray sha1(const std::string& data)
{
    return ByteArray(digest(EVP_sha1(), data));
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Holds the world of one run: settings, certificate store, chooser stub, keys and page parameters.
// A test adds certificates and completes params, then calls startRun(), which signs them and
// starts the host. After that it alternates nextPage() with button clicks, takes result() and
// calls end(). Parameters changed after startRun() no longer reach the host.
class SystemStoreHost : public ::testing::Test {
protected:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    SystemStoreHost()
    {
        writeUserSettings(settings, "TraceFile=" + traceFile.string() + "\n");
        const ZsTest::NameEntries rootName = {{NID_commonName, "Root"}};
        ZsTest::CertificateTerms authority;
        // The root is self-signed, with the same name and key as subject and issuer, and is marked
        // as an authority. The bank's certificate below is issued under that name and key, which
        // links it to the root in the machine settings.
        authority.authority = true;
        settings.writeMachineFile(
            "[Software\\Quenor\\Zantrel-Sign]\nBankRootCertificate=" +
            b64(ZsTest::makeCertificate(root.openssl.get(), rootName, root.openssl.get(), rootName,
                                        authority)) +
            "\n");
        params = {{"Type", "application/x-quenor-sealkit-ebics-software"},
                  {"MediumType", "system"},
                  {"ReturnURL", "https://bank.example/return"},
                  {"ReturnTarget", "result"},
                  {"CountryCode", "280"},
                  {"BankCode", "12030000"},
                  {"BankSignKeyCertificate",
                   b64(ZsTest::makeCertificate(bank.openssl.get(), {{NID_commonName, "Bank"}},
                                               root.openssl.get(), rootName))}};
        // The chooser answers with its first row.
        const std::filesystem::path zenity = tools.path() / "zenity";
        // The stub swallows its standard input before it answers, so a host that pipes rows to it
        // does not write into a closed pipe. The temporary stream closes the file at the end of
        // the statement, before it can be run.
        std::ofstream(zenity) << "#!/bin/sh\ncat >/dev/null\necho 1\n";
        std::filesystem::permissions(zenity, std::filesystem::perms::owner_all);
    }

    // Starts the host with the page's parameters, signed by the bank.
    void startRun(bool signByBank = true)
    {
        // The init mode signs a different text from the other modes, so Mode must be set before
        // this call.
        const bool init = params["Mode"] == "init";
        const ByteArray text(init ? initSignedParameterText(params) : signedParameterText(params));
        if (signByBank) {
            // Added only after the text was built, so the signature does not cover itself. Without
            // signByBank a signature that the test placed in params stays as it is.
            params["BankSignature"] = b64(ZsTest::opensslSign(bank, text, EVP_sha1(), false));
        }
        driver = startHost(settings);
        driver->send(startPluginEvent(params));
    }

    // Reads up to the next page with buttons and returns it.
    Json::Value nextPage()
    {
        for (;;) {
            const ReceivedMessage message = driver->receiveMessage();
            // A member that is missing reads as null, which is not equal to true, so messages
            // without a visible first button are passed over.
            if (message.value["eventName"] == "setControls" &&
                message.value["eventData"]["button1"]["visible"] == true) {
                return message.value["eventData"];
            }
            // A result posted while a page is awaited means that the run ended too early; it is
            // recorded as a failure together with the message.
            EXPECT_NE(message.value["eventName"], "sendHttpPostRequest") << message.text;
        }
    }

    // Reads up to the posted result and returns its fields.
    Fields result()
    {
        // Passes over everything else, pages included, so a test that cares about a page must call
        // nextPage() first.
        for (;;) {
            const ReceivedMessage message = driver->receiveMessage();
            if (message.value["eventName"] == "sendHttpPostRequest") {
                return ZsTest::formFields(postedBody(message.value));
            }
        }
    }

    void end() { finishHost(*driver); }

    // The marker for a missing name keeps a field that was not posted apart from one posted empty.
    // With repeated names the first one counts.
    static std::string field(const Fields& fields, const std::string& name)
    {
        for (const auto& [key, value] : fields) {
            if (key == name) {
                return value;
            }
        }
        return "<absent>";
    }

    // Takes the finished hash, not the data. Setting SHA-1 and PKCS#1 padding makes OpenSSL also
    // check the digest type inside the signature. The steps must run in this order, as the options
    // need an initialised context, and comparing with 1 turns error codes below zero into false as
    // well.
    bool verifies(const ByteArray& hash, const std::string& signatureBase64) const
    {
        ZsTest::PkeyCtxPtr context(EVP_PKEY_CTX_new(userKey.get(), nullptr));
        const ByteArray signature = base64ToByteArray(signatureBase64);
        return EVP_PKEY_verify_init(context.get()) == 1 &&
               EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1 &&
               EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha1()) == 1 &&
               EVP_PKEY_verify(context.get(), signature.get(), signature.size(), hash.get(),
                               hash.size()) == 1;
    }

    std::string trace() const { return ZsTest::readTestFile(traceFile); }

    // The order of the members matters: traceFile needs settings and path needs tools. Destruction
    // runs backwards, so the driver goes first, then the environment is restored, and the folders
    // go last.
    ZsTest::SettingsSandbox settings;
    std::filesystem::path traceFile = settings.folder() / "trace.txt";
    ZsTest::PersonalStore store;
    ZsTest::TempDir tools;
    // The stub's folder comes first and so hides an installed zenity; the rest of PATH stays
    // because the stub itself calls cat.
    ZsTest::ScopedEnvironment path{"PATH", tools.path().string() + ":" + std::getenv("PATH")};
    // Both display variables are fixed, so a run does not depend on the desktop session of the
    // machine.
    ZsTest::ScopedEnvironment display{"DISPLAY", ":42"};
    ZsTest::ScopedEnvironment wayland{"WAYLAND_DISPLAY", std::nullopt};
    const ZsTest::TestRsaKey& root = ZsTest::rsaTestKey(2048);
    const ZsTest::TestRsaKey& bank = ZsTest::rsaTestKey(1024);
    // Tests put this key into the store under Anna's certificate and verifies() checks against it,
    // so a signature made with another key fails.
    ZsTest::EvpPkeyPtr userKey = ZsTest::makeOpensslRsaKey(1024);
    std::map<std::string, std::string> params;
    std::unique_ptr<NativeMessagingDriver> driver;
};

} // namespace

TEST_F(SystemStoreHost, SignsByTheDigestGivenInLowerCase)
{
    const ZsTest::StoreCertificate anna = store.add("anna", userKey.get(), "Anna");
    const ByteArray hash = sha1("order 4711");
    params["Mode"] = "sign";
    params["TransactionDescription"] = b64("Pay 10 EUR");
    params["SigHashValue"] = b64(hash);
    // Only the spelling differs from the store's digest. The result below must carry sha1Hex
    // itself, not the lowered text sent here.
    params["UserSignKeyCertSha1Digest"] = lower(anna.sha1Hex);
    startRun();
    const Json::Value page = nextPage();
    EXPECT_EQ(page["button1"]["name"], "Sign");
    driver->send(buttonClick("button1"));
    const Fields fields = result();
    EXPECT_EQ(field(fields, "ReturnCode"), "0");
    EXPECT_EQ(field(fields, "UserSignKeyCertSha1Digest"), anna.sha1Hex);
    EXPECT_TRUE(verifies(hash, field(fields, "SignatureValue")));
    end();
    // Looked up after end(), when the host has finished. The hash must appear exactly as the page
    // gave it, which shows that it was signed as it is and not hashed again.
    EXPECT_NE(trace().find("WinCryptoProvider: sign hash: " + hash.toHexString()),
              std::string::npos);
}

// No digest is given and two certificates are in the store, so the chooser decides, and the stub
// picks row 1, expected to be Anna. Bert has a key of his own, so a signature by the wrong
// certificate would fail in verifies() too.
TEST_F(SystemStoreHost, SignsWithTheCertificateChosenAmongSeveral)
{
    const ZsTest::StoreCertificate anna = store.add("anna", userKey.get(), "Anna");
    ZsTest::EvpPkeyPtr otherKey = ZsTest::makeOpensslRsaKey(1024);
    store.add("bert", otherKey.get(), "Bert");
    const ByteArray hash = sha1("order 4712");
    params["Mode"] = "sign";
    params["TransactionDescription"] = b64("Pay 12 EUR");
    params["SigHashValue"] = b64(hash);
    startRun();
    nextPage();
    driver->send(buttonClick("button1"));
    const Fields fields = result();
    EXPECT_EQ(field(fields, "ReturnCode"), "0");
    EXPECT_EQ(field(fields, "UserSignKeyCertSha1Digest"), anna.sha1Hex);
    EXPECT_TRUE(verifies(hash, field(fields, "SignatureValue")));
    end();
}

TEST_F(SystemStoreHost, InitPostsTheUserKeysTimestampAndMethod)
{
    const ZsTest::StoreCertificate anna = store.add("anna", userKey.get(), "Anna");
    params["Mode"] = "init";
    startRun();
    EXPECT_EQ(nextPage()["button1"]["name"], "Next");
    driver->send(buttonClick("button1"));
    const Fields fields = result();
    EXPECT_EQ(field(fields, "ReturnCode"), "0");
    EXPECT_EQ(field(fields, "SecurityMethod"), "X001/A005");
    EXPECT_EQ(field(fields, "UserSignKeyCertSha1Digest"), anna.sha1Hex);
    // The value depends on the clock, so only its length is checked.
    EXPECT_EQ(field(fields, "SignatureTimestamp").size(), 19u);
    EXPECT_NE(field(fields, "UserSignKeyModulus"), "<absent>");
    EXPECT_NE(field(fields, "UserSignKeyExponent"), "<absent>");
    end();
}

TEST_F(SystemStoreHost, AWrongBankSignatureEndsOnItsPageBeforeAnySignature)
{
    store.add("anna", userKey.get(), "Anna");
    params["Mode"] = "sign";
    params["TransactionDescription"] = b64("Pay 10 EUR");
    params["SigHashValue"] = b64(sha1("order"));
    // A signature by the bank's 1024-bit key has 1024 / 8 = 128 bytes. This one has the right
    // length, so it is refused for its content. startRun(false) keeps it in place.
    params["BankSignature"] = b64(ByteArray(std::string(128, '\x01')));
    startRun(false);
    // The sign page still appears with the wrong signature; the error page comes only after the
    // click.
    nextPage();
    driver->send(buttonClick("button1"));
    const Json::Value errorPage = nextPage();
    EXPECT_EQ(errorPage["button1"]["name"], "Retry") << errorPage.toStyledString();
    end();
    const std::string text = trace();
    EXPECT_NE(text.find("ErrorDiskInvalidBankSignature"), std::string::npos) << text;
    // The signing test finds this provider in its trace. Its absence here shows that the run
    // stopped before the user's key was used.
    EXPECT_EQ(text.find("WinCryptoProvider"), std::string::npos);
}

TEST_F(SystemStoreHost, UploadsADtazvFileSignedByTheCertificateOfTheDigest)
{
    const ZsTest::StoreCertificate anna = store.add("anna", userKey.get(), "Anna");
    ZsTest::Dta::RecordQ q;
    q.principalLines = {"M]LLER EXPORT GMBH", "", "", "DEUTSCHLAND"};
    // The file is one Q record, one payment record and one Z record. The same bytes later serve to
    // check both the uploaded content and the signature.
    const std::string bytes =
        q.bytes() + ZsTest::Dta::paymentRecord('T', "0768", 768) + ZsTest::Dta::RecordZ().bytes();
    const std::string paymentFile = (tools.path() / "export.dta").string();
    std::ofstream(paymentFile, std::ios::binary) << bytes;
    // The file chooser answers with the payment file.
    const std::filesystem::path zenity = tools.path() / "zenity";
    // Replaces the stub from the constructor. Opening the file for writing empties it but keeps
    // its permissions, so it stays executable. One answer is enough, as the digest below already
    // names the certificate.
    std::ofstream(zenity) << "#!/bin/sh\necho '" << paymentFile << "'\n";
    params["Mode"] = "upload";
    params["OrderType"] = "AZV";
    params["UserSignKeyCertSha1Digest"] = anna.sha1Hex;
    startRun();
    Json::Value page = nextPage();
    EXPECT_EQ(page["button3"]["name"], "Browse");
    driver->send(buttonClick("button3"));
    page = nextPage();
    EXPECT_NE(page["message"]["text"].asString().find(paymentFile), std::string::npos);
    driver->send(buttonClick("button1"));
    page = nextPage();
    EXPECT_EQ(page["button1"]["name"], "Sign");
    EXPECT_NE(page["message"]["text"].asString().find(": DEUTSCHLAND"), std::string::npos);
    driver->send(buttonClick("button1"));
    std::map<std::string, std::string> fields;
    // Reads like result() but decodes the message with postedFields(), which gives a map to look
    // fields up by name.
    for (;;) {
        const ReceivedMessage message = driver->receiveMessage();
        if (message.value["eventName"] == "sendHttpPostRequest") {
            fields = postedFields(message.value);
            break;
        }
    }
    end();
    EXPECT_EQ(fields["ReturnCode"], "0") << fields["ReturnMessage"];
    // The file travels compressed, while the signature is checked below against the SHA-1 of the
    // uncompressed bytes.
    EXPECT_EQ(ZsTest::inflateZlib(fields["UploadFile"]), bytes);
    // Only the name is posted, without the folder it was chosen from.
    EXPECT_EQ(unb64(fields["UploadFileName"]), "export.dta");
    EXPECT_TRUE(verifies(sha1(bytes), fields["SignatureValue"]));
}

TEST_F(SystemStoreHost, UploadsRefuseDigitalSignaturesBeforeTheFilePage)
{
    store.add("anna", userKey.get(), "Anna");
    params["Mode"] = "upload";
    params["OrderType"] = "AZV";
    params["ModeFlags"] = "CreateDigitalSignature";
    startRun();
    // No button is clicked, so the host must post the refusal by itself; a run that waited for a
    // file to be chosen would not get here.
    const Fields fields = result();
    end();
    EXPECT_EQ(field(fields, "ReturnCode"), "904");
    EXPECT_EQ(field(fields, "ReturnMessage"),
              "Digital signatures according to A00x are not supported in this plugin type.");
}
