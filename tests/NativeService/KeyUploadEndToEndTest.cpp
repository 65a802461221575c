// Modes "changekey2" and "uploadkeys" through the shipped `nativehost`,
// driven as the browser extension drives it, over an EBICS RDH-2 key file.
// The test plays the bank with the openssl program: it verifies the posted
// signature, opens the converted key file and the upload data, and recovers
// the transport password with the bank's private key.
#include "nmdriver/NativeMessagingDriver.h"

#include "EndToEndSupport.h"
#include "HostEvents.h"

#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyInfo.h"
#include "Common/Values/KeyTypes.h"
#include "support/CertificateMaker.h"
#include "support/OpensslCli.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RsaKeyMaker.h"
#include "support/ScriptedCallbacks.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/objects.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ZsTools;
using namespace NativeServiceTest;
using SecurityApi::ByteArray;
using ZsTest::opensslOutput;
using ZsTest::readTestFile;
namespace fs = std::filesystem;

namespace {

const std::string kPassword = "secret.word";
constexpr const char* kIssuerName = "Zantrel Test CA";
// The deployment's fixed middle of the upload password.
const std::string kUploadPart = "FixedUploadPart!";

// The modulus lines of the certificates of a listing under their friendly
// names; the bank's certificates, which have none, under "bank".
std::multimap<std::string, std::string> moduliByName(const std::string& listing)
{
    std::multimap<std::string, std::string> moduli;
    for (const Bag& bag : bagsIn(listing)) {
        moduli.emplace(bag.friendlyName.empty() ? "bank" : bag.friendlyName,
                       certificateModulus(bag.certificate));
    }
    return moduli;
}

bool holds(const std::multimap<std::string, std::string>& moduli, const std::string& name,
           const std::string& modulus)
{
    const auto [first, last] = moduli.equal_range(name);
    return std::any_of(first, last, [&](const auto& entry) { return entry.second == modulus; });
}

class KeyUploadHost : public HostTest {
protected:
    KeyUploadHost()
    {
        ZsTest::RdhKeyFileOptions options;
        options.kind = ZsTest::RdhKind::Rdh2Ebics;
        options.password = kPassword;
        // Test keys are shared by size: bank keys of the user's size would be
        // the user's own keys.
        options.bankKeyBits = 1536;
        file = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
        bankKeyPem = writePrivateKeyPem(dir.path() / "bank.pem", *file.bankSigningKey);
        const std::string issuerPem = opensslOutput({"genrsa", "2048"});
        issuerKey = b64(opensslOutput({"rsa", "-traditional", "-outform", "DER"}, issuerPem));
        writeMachineSettings("");
        writeUserSettings(settings, "TraceFile=" + traceFile.string() +
                                        "\nRdhDiskPath=" + file.path.string() + "\n");
    }

    // The deployment's issuer and the fixed part of the upload password,
    // and what else a test adds.
    void writeMachineSettings(const std::string& more)
    {
        settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\nPkcs12IssuerKey=" + issuerKey +
                                  "\nPkcs12IssuerName=" + kIssuerName +
                                  "\nPkcs12IssuerEmail=ca@example.org\nPkcs12UploadPasswordPart=" +
                                  ByteArray(kUploadPart).toHexString() + "\n" + more);
    }

    // The page's parameters for a mode, signed by the bank with `bankKey`.
    void page(const std::string& mode, const std::string& flags = "",
              const std::string& bankKey = "", const std::string& bankCertificate = "")
    {
        parameters = bankPage("application/x-quenor-sealkit-ebics-software", mode);
        parameters["ModeFlags"] = flags;
        parameters["SecurityMethod"] = "X002/A005";
        parameters["UserName"] = b64("Anna Muster");
        parameters["UserEmail"] = b64("anna@example.org");
        parameters["TransactionDescription"] = b64("New keys");
        parameters["SigHashValue"] = b64(hash);
        if (!bankCertificate.empty()) {
            parameters["BankSignKeyCertificate"] = bankCertificate;
        }
        signAsBank(bankKey.empty() ? bankKeyPem : bankKey);
    }

    void signAsBank(const std::string& keyPem)
    {
        parameters["BankSignature"] = b64(x002Signature(keyPem, signedParameterText(parameters)));
    }

    // Answers the key-file page and the password page; reads until the
    // result is posted or a page with Retry stops the run.
    RunEnd run()
    {
        return runOnKeyFile(*startHost(settings), parameters, [](int) { return kPassword; });
    }

    ZsTest::RdhKeyFile file;
    std::string bankKeyPem;
    std::string issuerKey;
    const std::string hash = sha256("order data");
};

} // namespace

TEST_F(KeyUploadHost, ChangeKey2ConvertsTheFileOnceThenUploadKeysSendsItWhole)
{
    // The numbers and versions of the user's keys in the RDH-2 file.
    std::string authName;
    std::string digName;
    {
        ZsTest::ScriptedCallbacks host;
        auto opened = ZsTest::makeRdhMediumWithCompanions(ZsTest::RdhKind::Rdh2Ebics, file.path,
                                                          host.container(), true);
        host.answerPin(kPassword);
        opened.medium->start();
        const auto nameOf = [&](int32_t keyType, const char* store) {
            const SecurityApi::KeyInfo info = opened.keyInfo->getKeyInfo(
                *SecurityApi::KeyIdentifier::create(keyType, ZsTest::rdhTestAccount()));
            return std::string(kIssuerName) + store + " n" + std::to_string(info.getKeyNumber()) +
                   " v" + std::to_string(info.getKeyVersion()) + " s1";
        };
        authName = nameOf(SecurityApi::KeyType::UserSigning, " AuthKeyStore");
        digName = nameOf(SecurityApi::KeyType::UserDigitalSigning, " DigKeyStore");
    }

    page("changekey2");
    const RunEnd first = run();
    ASSERT_TRUE(first.posted) << first.page.toStyledString();
    ASSERT_EQ(first.result.at("ReturnCode"), "0") << Fields(first.result)["ReturnMessage"];

    // The bank verifies the signature with the authentication key it knows:
    // on an EBICS RDH-2 file the decryption key pair signs X002.
    const std::string publicKey =
        writePublicKeyPem(dir.path() / "auth.pub.pem", *file.userDecryptionKey);
    EXPECT_TRUE(opensslVerifies(publicKey, hash, unb64(first.result.at("SignatureValue")), false,
                                dir.path()));

    // The file is now a four-store PKCS#12 file under the old password.
    const auto moduli = moduliByName(opensslOutput(
        {"pkcs12", "-info", "-in", file.path.string(), "-nokeys", "-passin", "pass:" + kPassword}));
    EXPECT_TRUE(
        holds(moduli, authName, modulusLine(file.userDecryptionKey->publicKey.getModulus())))
        << authName;
    EXPECT_TRUE(holds(moduli, digName, modulusLine(file.userSigningKey->publicKey.getModulus())))
        << digName;
    const auto newKey = [&](const char* field) {
        return modulusLine(ByteArray(unb64(first.result.at(field))));
    };
    // The new keys wait in the new stores under the numbers and versions
    // the run posts.
    const auto newStore = [](const Fields& result, const char* store, const std::string& key) {
        return std::string(kIssuerName) + store + " n" + result.at(key + "Number") + " v" +
               result.at(key + "Version") + " s0";
    };
    const std::string newAuth = newStore(first.result, " NewAuthKeyStore", "NewUserSignKey");
    const std::string newDig = newStore(first.result, " NewDigKeyStore", "NewUserDigSignKey");
    EXPECT_TRUE(holds(moduli, newAuth, newKey("NewUserSignKeyModulus"))) << newAuth;
    EXPECT_TRUE(holds(moduli, newDig, newKey("NewUserDigSignKeyModulus"))) << newDig;
    EXPECT_TRUE(holds(moduli, "bank", modulusLine(file.bankSigningKey->publicKey.getModulus())));
    EXPECT_TRUE(holds(moduli, "bank", modulusLine(file.bankEncryptionKey->publicKey.getModulus())));
    EXPECT_EQ(moduli.size(), 6u);
    EXPECT_EQ(first.result.at("UserID"), "USER1");
    const std::string converted =
        "Generating new user keys with self signed certificates in new Pkcs12File2...";
    const std::string existing =
        "Generating new user keys with self signed certificates in existing Pkcs12File2...";
    std::string traced = trace();
    EXPECT_NE(traced.find(converted), std::string::npos);
    EXPECT_EQ(traced.find(existing), std::string::npos);
    EXPECT_EQ(traced.find(kPassword), std::string::npos);

    // A second run finds the four-store file and only generates keys.
    page("changekey2");
    const RunEnd second = run();
    ASSERT_TRUE(second.posted) << second.page.toStyledString();
    ASSERT_EQ(second.result.at("ReturnCode"), "0") << Fields(second.result)["ReturnMessage"];
    EXPECT_NE(second.result.at("NewUserSignKeyModulus"), first.result.at("NewUserSignKeyModulus"));
    traced = trace();
    EXPECT_EQ(traced.find(converted), std::string::npos);
    EXPECT_NE(traced.find(existing), std::string::npos);
    EXPECT_EQ(traced.find(kPassword), std::string::npos);

    // The converted file goes to the bank whole: its four key pairs under
    // the upload password.
    page("uploadkeys");
    const RunEnd upload = run();
    ASSERT_TRUE(upload.posted) << upload.page.toStyledString();
    ASSERT_EQ(upload.result.at("ReturnCode"), "0") << Fields(upload.result)["ReturnMessage"];
    const std::string transport = opensslOutput(
        {"pkeyutl", "-decrypt", "-inkey", bankKeyPem, "-in",
         writeFile(dir.path() / "salt.bin", unb64(upload.result.at("Pkcs12UploadSalt"))),
         "-pkeyopt", "rsa_padding_mode:pkcs1"});
    const auto uploaded = moduliByName(opensslOutput(
        {"pkcs12", "-info", "-in",
         writeFile(dir.path() / "upload.p12", unb64(upload.result.at("Pkcs12UploadFile"))),
         "-nokeys", "-passin",
         "file:" + writeFile(dir.path() / "upload.pass", kPassword + kUploadPart + transport)}));
    EXPECT_TRUE(
        holds(uploaded, authName, modulusLine(file.userDecryptionKey->publicKey.getModulus())));
    EXPECT_TRUE(holds(uploaded, newStore(second.result, " NewAuthKeyStore", "NewUserSignKey"),
                      modulusLine(ByteArray(unb64(second.result.at("NewUserSignKeyModulus"))))));
    EXPECT_EQ(uploaded.size(), 6u);
}

TEST_F(KeyUploadHost, UploadKeysGivesTheBankTheCurrentKeysUnderAPasswordOnlyItCanComplete)
{
    // The bank's own key pair and a certificate for it from the deployment's
    // root, for the page that keeps no bank keys on the medium.
    const ZsTest::TestRsaKey& root = ZsTest::rsaTestKey(2048);
    const std::unique_ptr<ZsTest::TestRsaKey> certified = ZsTest::makeRsaTestKey(2048);
    const ZsTest::NameEntries rootName = {{NID_commonName, "Root"}};
    ZsTest::CertificateTerms authority;
    authority.authority = true;
    writeMachineSettings("BankRootCertificate=" +
                         b64(ZsTest::makeCertificate(root.openssl.get(), rootName,
                                                     root.openssl.get(), rootName, authority)) +
                         "\n");
    const std::string certifiedPem = writePrivateKeyPem(dir.path() / "certified.pem", *certified);
    const std::string certificate = b64(ZsTest::makeCertificate(
        certified->openssl.get(), {{NID_commonName, "12345678"}}, root.openssl.get(), rootName));

    struct Case {
        const char* what;
        bool onMedium;
    };
    for (const Case& c :
         {Case{"bank keys on the medium", true}, Case{"bank key from the certificate", false}}) {
        SCOPED_TRACE(c.what);
        if (c.onMedium) {
            page("uploadkeys");
        } else {
            page("uploadkeys", "NoBankKeysOnMedium", certifiedPem, certificate);
        }
        const RunEnd end = run();
        ASSERT_TRUE(end.posted) << end.page.toStyledString();
        ASSERT_EQ(end.result.at("ReturnCode"), "0") << Fields(end.result)["ReturnMessage"];
        EXPECT_EQ(end.result.count("SignatureValue"), 0u);

        // The bank recovers the transport password with its private key.
        const std::string salt =
            writeFile(dir.path() / "salt.bin", unb64(end.result.at("Pkcs12UploadSalt")));
        const std::string bankPem = c.onMedium ? bankKeyPem : certifiedPem;
        const std::string otherPem = c.onMedium ? certifiedPem : bankKeyPem;
        const std::string transport =
            opensslOutput({"pkeyutl", "-decrypt", "-inkey", bankPem, "-in", salt, "-pkeyopt",
                           "rsa_padding_mode:pkcs1"});
        ASSERT_EQ(transport.size(), 16u);
        EXPECT_TRUE(std::all_of(transport.begin(), transport.end(), [](char ch) {
            return ch >= 0x21 && ch <= 0x7E;
        })) << transport;
        EXPECT_NE(ZsTest::runOpenssl({"pkeyutl", "-decrypt", "-inkey", otherPem, "-in", salt,
                                      "-pkeyopt", "rsa_padding_mode:pkcs1"})
                      .exitCode,
                  0);

        // Current password, the deployment's part and the transport password
        // open the upload data; the current password alone does not.
        const std::string upload =
            writeFile(dir.path() / "upload.p12", unb64(end.result.at("Pkcs12UploadFile")));
        const std::string passwordFile =
            writeFile(dir.path() / "upload.pass", kPassword + kUploadPart + transport);
        EXPECT_NE(ZsTest::runOpenssl(
                      {"pkcs12", "-info", "-in", upload, "-nokeys", "-passin", "pass:" + kPassword})
                      .exitCode,
                  0);
        const auto bags = bagsIn(opensslOutput({"pkcs12", "-info", "-in", upload, "-nokeys",
                                                "-clcerts", "-passin", "file:" + passwordFile}));
        ASSERT_EQ(bags.size(), 2u);
        // The user's current keys, each in a self-signed certificate that
        // the bank takes for non-repudiation and that does not run out.
        const std::map<std::string, std::string> moduli = {
            {"AuthKeyStore", modulusLine(file.userDecryptionKey->publicKey.getModulus())},
            {"DigKeyStore", modulusLine(file.userSigningKey->publicKey.getModulus())}};
        for (const Bag& bag : bags) {
            const std::string text = opensslOutput({"x509", "-noout", "-text"}, bag.certificate);
            EXPECT_NE(text.find("Non Repudiation"), std::string::npos) << text;
            EXPECT_NE(text.find("Not After : Dec 31 23:59:59 9999 GMT"), std::string::npos) << text;
            EXPECT_NE(text.find("CN = Anna Muster"), std::string::npos) << text;
            const std::string store = bag.friendlyName.substr(
                std::string(kIssuerName).size() + 1,
                bag.friendlyName.find(" n") - std::string(kIssuerName).size() - 1);
            ASSERT_EQ(moduli.count(store), 1u) << bag.friendlyName;
            EXPECT_EQ(certificateModulus(bag.certificate), moduli.at(store)) << bag.friendlyName;
        }
        const std::string traced = trace();
        EXPECT_EQ(traced.find(kPassword), std::string::npos);
        EXPECT_EQ(traced.find(transport), std::string::npos);
        EXPECT_EQ(traced.find(end.result.at("Pkcs12UploadFile")), std::string::npos);
    }
}
