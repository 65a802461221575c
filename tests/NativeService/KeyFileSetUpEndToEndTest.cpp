// The key-file set-up and password-change modes through the shipped
// `nativehost`, driven as the browser extension drives it: a new EBICS key
// file and an existing HBCI one are set up for a bank, the INI letter goes
// to the PostScript print file (zenity, the host's print chooser, stubbed on
// PATH, and no lp there), a new EBICS key file asked to carry certificates
// becomes a four-store PKCS#12 file that the openssl program opens, and a
// changed password is checked by further runs.
#include "nmdriver/NativeMessagingDriver.h"

#include "EndToEndSupport.h"
#include "HostEvents.h"

#include "support/OpensslCli.h"
#include "support/PrintCapture.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RsaKeyMaker.h"
#include "support/ScopedEnvironment.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace ZsTools;
using namespace NativeServiceTest;
using ZsTest::opensslOutput;
using ZsTest::RdhKind;

namespace {

const std::string kPassword = "secret.word";
const std::string kNewPassword = "fresh+secret";

// Lower-case hexadecimal without leading zeros, as the key hash reads it.
std::string shortHex(const SecurityApi::ByteArray& bytes)
{
    std::string hex;
    for (uint32_t i = 0; i < bytes.size(); ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", bytes.get()[i]);
        hex += pair;
    }
    const size_t first = hex.find_first_not_of('0');
    return first == std::string::npos ? "0" : hex.substr(first);
}

// Whether a line of the text is `count` upper-case hexadecimal pairs.
bool hasHexLineOf(const std::string& text, size_t count)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        size_t pairs = 0;
        bool onlyPairs = true;
        while (words >> word) {
            onlyPairs &= word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
                         std::isxdigit(static_cast<unsigned char>(word[1])) &&
                         !std::islower(static_cast<unsigned char>(word[0])) &&
                         !std::islower(static_cast<unsigned char>(word[1]));
            ++pairs;
        }
        if (onlyPairs && pairs == count) {
            return true;
        }
    }
    return false;
}

// The page that stopped a run, for the failure message.
std::string lastPage(const PagedRunEnd& end)
{
    return end.pages.empty() ? std::string("no page") : end.pages.back().toStyledString();
}

class KeyFileSetUpHost : public PagedHostTest {
protected:
    void writeSettings(const std::string& keyFilePath)
    {
        writeUserSettings(settings, "TraceFile=" + traceFile.string() + "\nRdhDiskPath=" +
                                        keyFilePath + "\nPrintFile=" + printFile.string() + "\n");
    }

    // The page's parameters of an init run with the bank's signing key.
    void initPage(const std::string& type, const ZsTest::TestRsaKey& bank)
    {
        parameters = bankPage(type, "init");
        parameters.insert({
            {"CommunicationAddress", "https://bank.example/ebics"},
            {"ModeFlags", "ActivateUserKeys"},
            {"BankSignKeyNumber", "1"},
            {"BankSignKeyVersion", "1"},
            {"BankSignKeyModulus", b64(bank.publicKey.getModulus())},
            {"BankSignKeyExponent", b64(bank.publicKey.getExponent())},
        });
    }

    std::string bankPem(const ZsTest::TestRsaKey& bank)
    {
        return writePrivateKeyPem(dir.path() / "bank.pem", bank);
    }

    // The bank's signature over the (init) parameters: X002 as PKCS#1 v1.5
    // over SHA-256, HBCI RDH-2 as ISO 9796-2 over RIPEMD-160.
    void signAsBank(const ZsTest::TestRsaKey& bank, bool ebics, bool init)
    {
        const std::string text =
            init ? initSignedParameterText(parameters) : signedParameterText(parameters);
        const std::string pem = bankPem(bank);
        const std::string signature =
            ebics ? x002Signature(pem, text)
                  : iso9796Signature(pem, bank.publicKey.getModulus().size(), text);
        parameters["BankSignature"] = b64(signature);
    }

    // Answers of the set-up and init pages: the chosen road, the password,
    // Accept on the hash page, Next everywhere else.
    std::function<Answer(const Json::Value&)> initAnswers(const std::string& road)
    {
        return [road](const Json::Value& page) -> Answer {
            if (!buttonNamed(page, "CreateNew").empty()) {
                return {road, ""};
            }
            if (!buttonNamed(page, "Accept").empty()) {
                return {"Accept", ""};
            }
            const std::string field = page["editBox"]["name"].asString();
            if (page["editBox"]["visible"].asBool() && (field == "Pin" || field == "NewPin")) {
                return {field == "Pin" ? "Init" : "Next", kPassword};
            }
            return {"Next", ""};
        };
    }

    // An EBICS sign run of the hash value on the remembered file, signed by
    // the bank, with the password typed on the password page.
    PagedRunEnd signOrder(const ZsTest::TestRsaKey& bank, const std::string& method,
                          const std::string& flags, const std::string& hash)
    {
        // The page names no mode: signing is the default.
        parameters = bankPage("application/x-quenor-sealkit-ebics-software", "");
        parameters.insert({{"SecurityMethod", method},
                           {"ModeFlags", flags},
                           {"TransactionDescription", b64("Order")},
                           {"SigHashValue", b64(hash)}});
        signAsBank(bank, true, false);
        return run([](const Json::Value& page) -> Answer {
            if (page["editBox"]["visible"].asBool()) {
                return {"Sign", kPassword};
            }
            return {"Next", ""};
        });
    }

    // A change of the password from `from` to `to` on the remembered file.
    PagedRunEnd changePassword(const std::string& from, const std::string& to,
                               const std::string& flags = "")
    {
        parameters = {{"Type", "application/x-quenor-sealkit-ebics-software"},
                      {"Mode", "changepin"},
                      {"ReturnURL", "https://bank.example/return"},
                      {"ReturnTarget", "result"},
                      {"ModeFlags", flags}};
        int entry = 0;
        return run([&](const Json::Value& page) -> Answer {
            if (!page["editBox"]["visible"].asBool()) {
                return {buttonNamed(page, "Ok").empty() ? "Next" : "Ok", ""};
            }
            ++entry;
            return {entry == 3 ? "Change" : "Next", entry == 1 ? from : to};
        });
    }
};

} // namespace

TEST_F(KeyFileSetUpHost, EbicsX002OnANewFilePrintsTheLetterAndTheNewFileThenSigns)
{
    const ZsTest::TestRsaKey& bank = ZsTest::rsaTestKey(2048);
    const std::filesystem::path remembered = dir.path() / "bank.key";
    writeSettings(remembered.string());
    initPage("application/x-quenor-sealkit-ebics-software", bank);
    parameters["SecurityMethod"] = "X002/A005";
    signAsBank(bank, true, true);
    PagedRunEnd end = run(initAnswers("CreateNew"));
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
    EXPECT_FALSE(end.result["UserSignKeyModulus"].empty());
    EXPECT_EQ(end.result["UserID"], "USER1");

    // The hash page shows SHA-256 over "exponent modulus" in short hex.
    const std::string hash = digest(EVP_sha256(), shortHex(bank.publicKey.getExponent()) + " " +
                                                      shortHex(bank.publicKey.getModulus()));
    std::string formatted;
    for (unsigned char c : hash) {
        char pair[4];
        std::snprintf(pair, sizeof pair, formatted.empty() ? "%02X" : ":%02X", c);
        formatted += pair;
    }
    bool hashShown = false;
    for (const Json::Value& page : end.pages) {
        hashShown |= page["message"]["text"].asString().find(formatted) != std::string::npos;
    }
    EXPECT_TRUE(hashShown) << formatted;

    // The letter reached the print file.
    const auto pages = ZsTest::readPostScriptPages(printFile);
    if (pages) {
        ASSERT_EQ(pages->size(), 1u);
        const std::string& letter = (*pages)[0];
        for (const char* label : {"INI-Brief", "Benutzerkennung:", "USER1",
                                  "Exponent:", "Modulus:", "Hashwert:", "Ich bestätige"}) {
            EXPECT_NE(letter.find(label), std::string::npos) << label;
        }
        // The 2048-bit modulus in lines of 22 bytes.
        EXPECT_TRUE(hasHexLineOf(letter, 22)) << letter;
    }

    // One new versioned key file, remembered; it signs.
    const std::vector<std::filesystem::path> keyFiles = keyFilesIn(dir.path());
    ASSERT_EQ(keyFiles.size(), 1u);
    EXPECT_GT(std::filesystem::file_size(keyFiles[0]), 0u);

    const PagedRunEnd signed_ = signOrder(bank, "X002/A005", "", digest(EVP_sha256(), "order"));
    ASSERT_TRUE(signed_.posted);
    EXPECT_EQ(signed_.result.at("ReturnCode"), "0") << signed_.result.at("ReturnMessage");
}

TEST_F(KeyFileSetUpHost, HbciOnAnExistingFilePrintsTheLetter)
{
    ZsTest::RdhKeyFileOptions options;
    options.kind = RdhKind::Rdh2;
    const ZsTest::RdhKeyFile file = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
    writeSettings(file.path.string());
    initPage("application/x-quenor-sealkit-hbci-software", *file.bankSigningKey);
    signAsBank(*file.bankSigningKey, false, true);
    PagedRunEnd end = run(initAnswers("UseExisting"));
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
    EXPECT_FALSE(end.result["UserSignKeyModulus"].empty());
    const auto pages = ZsTest::readPostScriptPages(printFile);
    if (pages) {
        ASSERT_EQ(pages->size(), 1u);
        for (const char* label : {"INI-Brief", "Empfänger:", "Schlüsselnummer:", "USER1"}) {
            EXPECT_NE((*pages)[0].find(label), std::string::npos) << label;
        }
    }
}

TEST_F(KeyFileSetUpHost, AfterAPasswordChangeTheOldPasswordFailsAndTheNewOneOpens)
{
    ZsTest::RdhKeyFileOptions options;
    options.kind = RdhKind::Rdh2Ebics;
    const ZsTest::RdhKeyFile file = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
    writeSettings(file.path.string());

    PagedRunEnd end = changePassword(kPassword, kNewPassword);
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "0");
    end = changePassword(kPassword, "other.secret", "ReturnWrongPassword");
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "208");
    end = changePassword(kNewPassword, kPassword, "NoPinChangedConfirmation");
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "0");
}

TEST_F(KeyFileSetUpHost, EbicsWithCertificatesRequiredCreatesAFourStorePkcs12FileThatSigns)
{
    const ZsTest::TestRsaKey& bank = ZsTest::rsaTestKey(2048);
    const std::unique_ptr<ZsTest::TestRsaKey> issuer = ZsTest::makeRsaTestKey(2048);
    const std::string issuerName = "Zantrel Test CA";
    settings.writeMachineFile(issuerSettings(*issuer, issuerName));
    writeSettings((dir.path() / "bank.key").string());
    initPage("application/x-quenor-sealkit-ebics-software", bank);
    parameters["SecurityMethod"] = "X002/A006";
    parameters["ModeFlags"] = "ActivateUserKeys,RequireUserSignKeyCertificate";
    parameters["UserName"] = b64("Anna Muster");
    parameters["UserEmail"] = b64("anna@example.org");
    signAsBank(bank, true, true);
    const PagedRunEnd end = run(initAnswers("CreateNew"));
    ASSERT_TRUE(end.posted) << lastPage(end);
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");

    const std::vector<std::filesystem::path> keyFiles = keyFilesIn(dir.path());
    ASSERT_EQ(keyFiles.size(), 1u);
    const std::string file = keyFiles[0].string();
    const std::string passin = "pass:" + kPassword;

    // A standard PKCS#12 file: the MAC and every content open with the password.
    EXPECT_EQ(
        ZsTest::runOpenssl({"pkcs12", "-info", "-noout", "-in", file, "-passin", passin}).exitCode,
        0);
    EXPECT_NE(ZsTest::runOpenssl(
                  {"pkcs12", "-info", "-noout", "-in", file, "-passin", "pass:other.secret"})
                  .exitCode,
              0);

    // The two current stores, certificate bag and key bag each, activated
    // by the run; the new stores are empty.
    const std::string certificates =
        opensslOutput({"pkcs12", "-in", file, "-nokeys", "-passin", passin}, "");
    const std::string keys =
        opensslOutput({"pkcs12", "-in", file, "-nocerts", "-nodes", "-passin", passin}, "");
    const std::string authName = issuerName + " AuthKeyStore n2 v1 s1";
    const std::string digName = issuerName + " DigKeyStore n2 v1 s1";
    EXPECT_EQ(friendlyNames(certificates), (std::vector<std::string>{authName, digName}))
        << certificates;
    EXPECT_EQ(friendlyNames(keys), (std::vector<std::string>{authName, digName})) << keys;

    // The bank's signing key is stored as a certificate of the issuer.
    EXPECT_NE(certificates.find("issuer=CN = " + issuerName), std::string::npos) << certificates;

    // The keys posted to the bank are those of the file.
    const std::string authKey = pemAfterFriendlyName(keys, authName, "PRIVATE KEY");
    const std::string digKey = pemAfterFriendlyName(keys, digName, "PRIVATE KEY");
    ASSERT_FALSE(authKey.empty()) << keys;
    ASSERT_FALSE(digKey.empty()) << keys;
    EXPECT_EQ(ZsTest::opensslValue({"rsa", "-modulus", "-noout"}, authKey),
              upperHex(unb64(end.result.at("UserSignKeyModulus"))));
    EXPECT_EQ(ZsTest::opensslValue({"rsa", "-modulus", "-noout"}, digKey),
              upperHex(unb64(end.result.at("UserDigSignKeyModulus"))));
    EXPECT_EQ(end.result.at("UserSignKeyExponent"), "AQAB");
    EXPECT_EQ(end.result.at("UserID"), "USER1");

    // Each key's certificate certifies it (non-repudiation, self-made).
    for (const std::string& name : {authName, digName}) {
        SCOPED_TRACE(name);
        const std::string certificate = pemAfterFriendlyName(certificates, name, "CERTIFICATE");
        const std::string key = pemAfterFriendlyName(keys, name, "PRIVATE KEY");
        EXPECT_EQ(opensslOutput({"x509", "-pubkey", "-noout"}, certificate),
                  opensslOutput({"pkey", "-pubout"}, key));
        const std::string text = opensslOutput({"x509", "-noout", "-text"}, certificate);
        EXPECT_NE(text.find("Non Repudiation"), std::string::npos) << text;
        EXPECT_NE(text.find("Subject: CN = Anna Muster, emailAddress = anna@example.org"),
                  std::string::npos)
            << text;
    }

    // The letter with the user's 2048-bit key reached the print file.
    const auto pages = ZsTest::readPostScriptPages(printFile);
    if (pages) {
        ASSERT_EQ(pages->size(), 1u);
        const std::string& letter = (*pages)[0];
        for (const char* label : {"INI-Brief", "Benutzerkennung:", "USER1", "Hashwert:"}) {
            EXPECT_NE(letter.find(label), std::string::npos) << label;
        }
        EXPECT_TRUE(hasHexLineOf(letter, 22)) << letter;
    }

    // The remembered new file signs A006 with its signature key.
    const std::string hash = digest(EVP_sha256(), "order");
    const PagedRunEnd signed_ = signOrder(bank, "X002/A006", "CreateDigitalSignature", hash);
    ASSERT_TRUE(signed_.posted) << lastPage(signed_);
    ASSERT_EQ(signed_.result.at("ReturnCode"), "0") << signed_.result.at("ReturnMessage");
    const std::string publicKey =
        writeFile(dir.path() / "dig.pub.pem", opensslOutput({"pkey", "-pubout"}, digKey));
    EXPECT_TRUE(opensslVerifies(publicKey, digest(EVP_sha256(), hash),
                                unb64(signed_.result.at("SignatureValue")), true, dir.path()));
    EXPECT_EQ(trace().find(kPassword), std::string::npos);
}
