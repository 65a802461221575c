// Bank keys through the shipped `nativehost` that the key file could hold
// but its own methods could never use: a signing key too short for the
// signature format of the medium, a cipher key too short for the 16-byte
// message key, a modulus that is even, a public exponent below 3 or even. A
// key's length is that of its modulus as a number, whatever zero bytes the
// page puts in front. Every set-up road refuses such keys before it writes:
// the error page, then Cancel, and the key file (its bytes and which file it
// is), the folder and the settings are as they were. The shortest key the
// medium can use is still taken, and the bank-key update of a sign run
// measures a new key as the set-ups do.
#include "nmdriver/NativeMessagingDriver.h"

#include "EndToEndSupport.h"
#include "HostEvents.h"

#include "support/HbciPeer.h"
#include "support/OpensslCli.h"
#include "support/Rdh1KeyFileMaker.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RsaKeyMaker.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/x509.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace NativeServiceTest;
using ZsTest::RdhKind;

namespace {

const std::string kPassword = "demo.password+1";

// The key-file formats, as the page or the file names them.
enum class Medium { Rdh1, Rdh2, Rdh10, EbicsRdh2, Pkcs12, FourStore };
// The run that takes the page's bank key: the init-soft set-up, the letter
// init (HBCI on RDH-1, EBICS on the others), or the bank-key update of an
// EBICS sign run on an existing file.
enum class Mode { InitSoft, LetterInit, Update };
enum class Road { NewFile, ExistingFile };
enum class Key { Signing, Cipher };
// Refused on the error page, or with the return code of a parameter that
// cannot be taken (903), before the first page or by the update.
enum class Outcome { Taken, RefusedOnPage, RefusedWithCode };

// The page's key of a case: its modulus, what the page puts in front of it
// or changes in it, and its public exponent.
struct PageKey {
    // Significant bytes; 0: the modulus of the bank's key (of the set-up,
    // or the bank's new key of the update).
    size_t modulusBytes;
    size_t zerosInFront;
    bool evenModulus;
    // Big-endian bytes; empty: the bank's exponent.
    std::string exponent;
};

PageKey ofBytes(size_t modulusBytes)
{
    return {modulusBytes, 0, false, ""};
}

PageKey withZerosInFront(size_t modulusBytes, size_t zeros)
{
    return {modulusBytes, zeros, false, ""};
}

PageKey evenOfBytes(size_t modulusBytes)
{
    return {modulusBytes, 0, true, ""};
}

PageKey bankModulusWithExponent(const std::string& exponent)
{
    return {0, 0, false, exponent};
}

struct LengthCase {
    std::string name;
    Mode mode;
    Medium medium;
    Road road;
    Key key;
    PageKey pageKey;
    Outcome outcome;
    // What the trace names as the reason of a refusal.
    std::string refusal;
};

void PrintTo(const LengthCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::string kExponentOne("\x01", 1);

// An odd modulus of that many significant bytes.
std::string modulusOf(size_t bytes)
{
    std::string modulus(bytes, '\x5A');
    modulus.front() = '\xC3';
    modulus.back() = '\x27';
    return modulus;
}

// What a refused run must leave as it was.
struct Trace {
    std::string keyFile;
    FileIdentity keyFileIdentity;
    std::vector<std::string> folder;
    std::string settings;
};

class BankKeyLengthHost : public PagedHostTest, public ::testing::WithParamInterface<LengthCase> {
protected:
    void SetUp() override
    {
        const LengthCase& c = GetParam();
        settings.writeMachineFile(keyFileMachineSettings(ZsTest::rsaTestKey(2048)));
        keyFile = dir.path() / (c.medium == Medium::Pkcs12 ? "user.p12" : "user.key");
        if (c.road == Road::ExistingFile) {
            writeExistingFile(c.medium);
        }
        const std::string pathSetting =
            c.medium == Medium::Pkcs12 ? "\nPkcs12DiskPath=" : "\nRdhDiskPath=";
        writeUserSettings(settings, "TraceFile=" + traceFile.string() + pathSetting +
                                        keyFile.string() + "\nPrintFile=" + printFile.string() +
                                        "\n");
    }

    void writeExistingFile(Medium medium)
    {
        if (medium == Medium::Rdh1) {
            ZsTest::Rdh1KeyFileOptions options;
            options.password = kPassword;
            ZsTest::writeRdh1KeyFile(keyFile, options);
            return;
        }
        const RdhKind kind = medium == Medium::Rdh10       ? RdhKind::Rdh10
                             : medium == Medium::EbicsRdh2 ? RdhKind::Rdh2Ebics
                                                           : RdhKind::Rdh2;
        bankKeyOnFile =
            ZsTest::writeRdhKeyFile(keyFile, {.kind = kind, .password = kPassword}).bankSigningKey;
    }

    Trace traceNow() const
    {
        return {std::filesystem::exists(keyFile) ? ZsTest::readTestFile(keyFile) : "",
                fileIdentity(keyFile), folderListing(dir.path()),
                ZsTest::readTestFile(settings.userFile())};
    }

    // The bank's key of the page: an RDH-1 bank-key record holds at most
    // 1024 bits, an RDH-10 one at least 1536. The update brings the bank's
    // new key, longer than the one on the file.
    static const ZsTest::TestRsaKey& bankKeyOf(const LengthCase& c)
    {
        return ZsTest::rsaTestKey(c.medium == Medium::Rdh1 ? 1024 : 2048);
    }

    // The case's key as the page carries it, Base64.
    static std::string pageModulus(const LengthCase& c, const ZsTest::TestRsaKey& bank)
    {
        const PageKey& key = c.pageKey;
        std::string modulus = key.modulusBytes == 0 ? bank.publicKey.getModulus().toStdString()
                                                    : modulusOf(key.modulusBytes);
        if (key.evenModulus) {
            modulus.back() = '\x26';
        }
        return b64(std::string(key.zerosInFront, '\0') + modulus);
    }
    static std::string pageExponent(const LengthCase& c, const ZsTest::TestRsaKey& bank)
    {
        const std::string& exponent = c.pageKey.exponent;
        return exponent.empty() ? b64(bank.publicKey.getExponent()) : b64(exponent);
    }

    void lengthPage(const LengthCase& c)
    {
        if (c.mode == Mode::Update) {
            updatePage(c);
        } else {
            setUpPage(c);
        }
    }

    // The page of the set-up with the case's key; a letter init is signed
    // by the bank, whose signing key it then has to carry.
    void setUpPage(const LengthCase& c)
    {
        const bool letterInit = c.mode == Mode::LetterInit;
        const bool hbci = letterInit && c.medium == Medium::Rdh1;
        parameters = bankPage(!letterInit ? "application/x-quenor-sealkit-init-soft"
                              : hbci      ? "application/x-quenor-sealkit-hbci-software"
                                          : "application/x-quenor-sealkit-ebics-software",
                              letterInit ? "init" : "");
        const ZsTest::TestRsaKey& bank = bankKeyOf(c);
        parameters.insert({{"CommunicationAddress", "https://bank.example/ebics"},
                           {"ModeFlags", "SkipUserIniLetter"},
                           {"BankSignKeyNumber", "1"},
                           {"BankSignKeyVersion", "1"},
                           {"BankSignKeyModulus", b64(bank.publicKey.getModulus())},
                           {"BankSignKeyExponent", b64(bank.publicKey.getExponent())},
                           {"BankCiphKeyNumber", "1"},
                           {"BankCiphKeyVersion", "1"},
                           {"BankCiphKeyModulus", b64(bank.publicKey.getModulus())},
                           {"BankCiphKeyExponent", b64(bank.publicKey.getExponent())}});
        const std::string key = c.key == Key::Signing ? "BankSignKey" : "BankCiphKey";
        parameters[key + "Modulus"] = pageModulus(c, bank);
        parameters[key + "Exponent"] = pageExponent(c, bank);
        if (c.medium == Medium::Rdh1) {
            parameters["DiskType"] = "rdh1";
        } else if (c.medium == Medium::Rdh10) {
            parameters["DiskType"] = "rdh10";
        } else if (c.medium == Medium::Pkcs12) {
            parameters["DiskType"] = "pkcs12";
        }
        if (!letterInit) {
            return;
        }
        if (hbci) {
            parameters["BankSignature"] = b64(HbciPeer::iso9796p1Sign(
                bank.privateKey, SecurityApi::ByteArray(initSignedParameterText(parameters))));
            return;
        }
        parameters["SecurityMethod"] = "X002/A005";
        parameters["UserName"] = b64("Anna Muster");
        parameters["UserEmail"] = b64("anna@example.org");
        if (c.medium == Medium::FourStore) {
            parameters["ModeFlags"] = "SkipUserIniLetter,RequireUserSignKeyCertificate";
        }
        const std::string pem = writePrivateKeyPem(dir.path() / "bank.pem", bank);
        std::string signature = x002Signature(pem, initSignedParameterText(parameters));
        if (c.key == Key::Signing && c.pageKey.exponent == kExponentOne) {
            // Under exponent 1 every block is its own signature: the page
            // carries the block the bank's signature opens to, which
            // verifies with the page's key.
            const std::string pub = writePublicKeyPem(dir.path() / "bank.pub.pem", bank);
            signature = ZsTest::opensslOutput({"pkeyutl", "-verifyrecover", "-pubin", "-inkey", pub,
                                               "-pkeyopt", "rsa_padding_mode:none"},
                                              signature);
        }
        parameters["BankSignature"] = b64(signature);
    }

    // A sign run on the EBICS file that brings the case's key as the bank's
    // new signing key, proven by the key on the file; the page itself is
    // signed with the new key, as the bank signs once it has changed keys.
    void updatePage(const LengthCase& c)
    {
        parameters = bankPage("application/x-quenor-sealkit-ebics-software", "sign");
        parameters["SecurityMethod"] = "X002/A005";
        parameters["TransactionDescription"] = b64("Order 4711");
        parameters["SigHashValue"] = b64(sha256("order data"));
        const ZsTest::TestRsaKey& renewed = bankKeyOf(c);
        const std::string modulus = pageModulus(c, renewed);
        const std::string exponent = pageExponent(c, renewed);
        parameters["NewBankSignKeyNumber"] = "1";
        parameters["NewBankSignKeyVersion"] = "2";
        parameters["NewBankSignKeyModulus"] = modulus;
        parameters["NewBankSignKeyExponent"] = exponent;
        const std::string onFile = writePrivateKeyPem(dir.path() / "bank.pem", *bankKeyOnFile);
        parameters["NewBankKeysSignature1"] =
            b64(x002Signature(onFile, unb64(modulus) + unb64(exponent) + "12"));
        parameters["NewBankKeysSignKeyNumber1"] = "1";
        parameters["NewBankKeysSignKeyVersion1"] = "1";
        const std::string pem = writePrivateKeyPem(dir.path() / "renewed.pem", renewed);
        parameters["BankSignature"] = b64(x002Signature(pem, signedParameterText(parameters)));
    }

    // The new PKCS#12 file holds the key as the certificate of its bank
    // cipher key, as the openssl program reads it.
    void expectStoredCipherKey(const std::string& modulus) const
    {
        const std::vector<std::filesystem::path> files = keyFilesIn(dir.path(), ".p12");
        ASSERT_EQ(files.size(), 1u);
        const std::string listing = ZsTest::opensslOutput(
            {"pkcs12", "-in", files[0].string(), "-nokeys", "-passin", "pass:" + kPassword}, "");
        bool stored = false;
        for (const Bag& bag : bagsIn(listing)) {
            stored |= certificateModulus(bag.certificate) == "Modulus=" + upperHex(modulus);
        }
        EXPECT_TRUE(stored) << listing;
    }

    std::filesystem::path keyFile;
    const ZsTest::TestRsaKey* bankKeyOnFile = nullptr;
};

TEST_P(BankKeyLengthHost, RefusesAKeyTheMediumCannotUseBeforeItWrites)
{
    const LengthCase& c = GetParam();
    lengthPage(c);
    const Trace before = traceNow();

    bool refused = false;
    std::string refusalPage;
    const PagedRunEnd end = run([&](const Json::Value& page) -> Answer {
        if (!buttonNamed(page, "CreateNew").empty()) {
            return {c.road == Road::NewFile ? "CreateNew" : "UseExisting", ""};
        }
        if (!buttonNamed(page, "Accept").empty()) {
            return {"Accept", ""};
        }
        if (isRetryPage(page)) {
            refused = true;
            refusalPage = page["message"]["text"].asString();
            return {"Cancel", ""};
        }
        if (page["comboBox"]["visible"].asBool()) {
            return {"Next", "", 0};
        }
        const std::string field = page["editBox"]["name"].asString();
        if (field == "Pin") {
            // A set-up opens the file with Init, a sign run with Sign.
            return {buttonNamed(page, "Init").empty() ? "Sign" : "Init", kPassword};
        }
        if (field == "UserId") {
            return {"Init", "USER1"};
        }
        if (field == "NewPin") {
            return {"Next", kPassword};
        }
        return {"Next", ""};
    });
    ASSERT_TRUE(end.posted) << (end.pages.empty() ? "" : end.pages.back().toStyledString());
    const char* const code = c.outcome == Outcome::Taken           ? "0"
                             : c.outcome == Outcome::RefusedOnPage ? "101"
                                                                   : "903";
    EXPECT_EQ(end.result.at("ReturnCode"), code) << Fields(end.result)["ReturnMessage"];
    EXPECT_EQ(refused, c.outcome == Outcome::RefusedOnPage) << refusalPage;
    if (c.outcome == Outcome::Taken) {
        if (c.mode == Mode::Update) {
            EXPECT_EQ(Fields(end.result)["BankSignKeyChanged"], "true");
        } else if (c.medium == Medium::Pkcs12 && c.key == Key::Cipher) {
            expectStoredCipherKey(modulusOf(c.pageKey.modulusBytes));
        }
        return;
    }
    EXPECT_NE(trace().find(c.refusal), std::string::npos) << trace();
    const Trace after = traceNow();
    EXPECT_EQ(after.folder, before.folder);
    EXPECT_EQ(after.settings, before.settings);
    EXPECT_TRUE(after.keyFile == before.keyFile) << "the key file was changed";
    EXPECT_EQ(after.keyFileIdentity, before.keyFileIdentity) << "the key file was replaced";
}

std::vector<LengthCase> lengthCases()
{
    const std::string rdh2 = "Key length is not valid for RDH2.";
    const std::string rdh10 = "Key length is not valid for RDH10.";
    const std::string halfKey = "Hash value is longer than half of key length.";
    const std::string messageKey = "Encrypting message key failed.";
    const std::string digestTooLong = "Digest too long.";
    const std::string noRsaKey = "Plugin parameters 'BankSignKeyModulus' and "
                                 "'BankSignKeyExponent' are no valid RSA public key.";
    const std::string noNewKey = "The new bank signing key is no valid RSA key for this medium";
    const std::string two("\x02", 1);
    const std::string even("\x01\x00\x00", 3);
    const auto initSoft = Mode::InitSoft;
    const auto letterInit = Mode::LetterInit;
    const auto update = Mode::Update;
    const auto newFile = Road::NewFile;
    const auto existing = Road::ExistingFile;
    const auto signing = Key::Signing;
    const auto cipher = Key::Cipher;
    const auto taken = Outcome::Taken;
    const auto onPage = Outcome::RefusedOnPage;
    const auto withCode = Outcome::RefusedWithCode;
    return {
        // The init-soft type on the three HBCI formats.
        {"InitSoftRdh1SixteenByteSigningKey", initSoft, Medium::Rdh1, newFile, signing, ofBytes(16),
         onPage, halfKey},
        {"InitSoftRdh1ShortSigningKey", initSoft, Medium::Rdh1, newFile, signing, ofBytes(39),
         onPage, halfKey},
        {"InitSoftRdh1ShortestSigningKey", initSoft, Medium::Rdh1, newFile, signing, ofBytes(40),
         taken, ""},
        {"InitSoftRdh1ShortCipherKey", initSoft, Medium::Rdh1, newFile, cipher, ofBytes(16), onPage,
         messageKey},
        {"InitSoftRdh1ShortestCipherKey", initSoft, Medium::Rdh1, newFile, cipher, ofBytes(17),
         taken, ""},
        {"InitSoftRdh2ShortSigningKey", initSoft, Medium::Rdh2, existing, signing, ofBytes(127),
         onPage, rdh2},
        {"InitSoftRdh2ShortestSigningKey", initSoft, Medium::Rdh2, existing, signing, ofBytes(128),
         taken, ""},
        {"InitSoftRdh2NewShortCipherKey", initSoft, Medium::Rdh2, newFile, cipher, ofBytes(16),
         onPage, rdh2},
        {"InitSoftRdh10ShortCipherKey", initSoft, Medium::Rdh10, existing, cipher, ofBytes(191),
         onPage, rdh10},
        // The EBICS letter init on RDH-2, single-file and four-store PKCS#12.
        {"LetterInitEbicsRdh2ShortCipherKey", letterInit, Medium::EbicsRdh2, existing, cipher,
         ofBytes(16), onPage, rdh2},
        {"LetterInitPkcs12ShortCipherKey", letterInit, Medium::Pkcs12, newFile, cipher, ofBytes(16),
         onPage, messageKey},
        {"LetterInitPkcs12ShortestCipherKey", letterInit, Medium::Pkcs12, newFile, cipher,
         ofBytes(17), taken, ""},
        {"LetterInitFourStoreShortCipherKey", letterInit, Medium::FourStore, newFile, cipher,
         ofBytes(16), onPage, messageKey},
        // Zero bytes in front of a modulus add nothing to its length.
        {"InitSoftRdh1SigningKeyOneZeroInFront", initSoft, Medium::Rdh1, newFile, signing,
         withZerosInFront(16, 1), onPage, halfKey},
        {"InitSoftRdh1SigningKeyTwoZerosInFront", initSoft, Medium::Rdh1, newFile, signing,
         withZerosInFront(16, 2), onPage, halfKey},
        {"InitSoftRdh1SigningKey25ZerosInFront", initSoft, Medium::Rdh1, newFile, signing,
         withZerosInFront(16, 25), onPage, halfKey},
        {"LetterInitRdh1CipherKeyOneZeroInFront", letterInit, Medium::Rdh1, newFile, cipher,
         withZerosInFront(16, 1), onPage, messageKey},
        {"LetterInitRdh1CipherKeyTwoZerosInFront", letterInit, Medium::Rdh1, newFile, cipher,
         withZerosInFront(16, 2), onPage, messageKey},
        {"LetterInitRdh1CipherKey25ZerosInFront", letterInit, Medium::Rdh1, newFile, cipher,
         withZerosInFront(16, 25), onPage, messageKey},
        {"LetterInitPkcs12CipherKeyOneZeroInFront", letterInit, Medium::Pkcs12, newFile, cipher,
         withZerosInFront(16, 1), onPage, messageKey},
        {"LetterInitPkcs12CipherKeyTwoZerosInFront", letterInit, Medium::Pkcs12, newFile, cipher,
         withZerosInFront(16, 2), onPage, messageKey},
        {"LetterInitPkcs12CipherKey25ZerosInFront", letterInit, Medium::Pkcs12, newFile, cipher,
         withZerosInFront(16, 25), onPage, messageKey},
        {"LetterInitPkcs12ShortestCipherKeyTwoZerosInFront", letterInit, Medium::Pkcs12, newFile,
         cipher, withZerosInFront(17, 2), taken, ""},
        {"LetterInitFourStoreCipherKeyOneZeroInFront", letterInit, Medium::FourStore, newFile,
         cipher, withZerosInFront(16, 1), onPage, messageKey},
        {"LetterInitFourStoreCipherKeyTwoZerosInFront", letterInit, Medium::FourStore, newFile,
         cipher, withZerosInFront(16, 2), onPage, messageKey},
        {"LetterInitFourStoreCipherKey25ZerosInFront", letterInit, Medium::FourStore, newFile,
         cipher, withZerosInFront(16, 25), onPage, messageKey},
        // No RSA operation takes an even modulus, nor a public exponent below
        // 3 or even. The init-soft set-up refuses a key that can be no RSA
        // key before its first page.
        {"LetterInitPkcs12EvenCipherModulus", letterInit, Medium::Pkcs12, newFile, cipher,
         evenOfBytes(256), onPage, messageKey},
        {"LetterInitEbicsRdh2EvenCipherModulus", letterInit, Medium::EbicsRdh2, existing, cipher,
         evenOfBytes(256), onPage, rdh2},
        {"InitSoftRdh1EvenSigningModulus", initSoft, Medium::Rdh1, newFile, signing,
         evenOfBytes(64), withCode, noRsaKey},
        {"LetterInitPkcs12SigningExponentOne", letterInit, Medium::Pkcs12, newFile, signing,
         bankModulusWithExponent(kExponentOne), onPage, digestTooLong},
        {"LetterInitPkcs12CipherExponentOne", letterInit, Medium::Pkcs12, newFile, cipher,
         bankModulusWithExponent(kExponentOne), onPage, messageKey},
        {"LetterInitFourStoreCipherExponentTwo", letterInit, Medium::FourStore, newFile, cipher,
         bankModulusWithExponent(two), onPage, messageKey},
        {"LetterInitEbicsRdh2EvenCipherExponent", letterInit, Medium::EbicsRdh2, existing, cipher,
         bankModulusWithExponent(even), onPage, rdh2},
        {"LetterInitRdh1EvenCipherExponent", letterInit, Medium::Rdh1, newFile, cipher,
         bankModulusWithExponent(even), onPage, messageKey},
        // The bank-key update of a sign run measures the new key the same
        // way.
        {"UpdateEbicsRdh2ShortSigningKeyTwoZerosInFront", update, Medium::EbicsRdh2, existing,
         signing, withZerosInFront(127, 2), withCode, noNewKey},
        {"UpdateEbicsRdh2ShortSigningKey25ZerosInFront", update, Medium::EbicsRdh2, existing,
         signing, withZerosInFront(127, 25), withCode, noNewKey},
        {"UpdateEbicsRdh2SigningKeyTwoZerosInFront", update, Medium::EbicsRdh2, existing, signing,
         withZerosInFront(0, 2), taken, ""},
        {"UpdateEbicsRdh2EvenSigningModulus", update, Medium::EbicsRdh2, existing, signing,
         evenOfBytes(128), withCode, noNewKey},
    };
}

INSTANTIATE_TEST_SUITE_P(Lengths, BankKeyLengthHost, ::testing::ValuesIn(lengthCases()),
                         [](const ::testing::TestParamInfo<LengthCase>& row) {
                             return row.param.name;
                         });

} // namespace
