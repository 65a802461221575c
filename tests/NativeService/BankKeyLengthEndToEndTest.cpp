// Bank keys of a set-up through the shipped `nativehost` that the key file
// could hold but its own methods could never use: a signing key too short
// for the signature format of the medium, a cipher key too short for the
// 16-byte message key. Every set-up road refuses them before it writes: the
// error page, then Cancel, and the key file (its bytes and which file it
// is), the folder and the settings are as they were: bytes written back in
// place of the file do not count as leaving it. The shortest key the medium
// can use is still taken.
#include "nmdriver/NativeMessagingDriver.h"

#include "EndToEndSupport.h"
#include "HostEvents.h"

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

// The key-file formats of the set-ups, as the page or the file names them.
enum class Medium { Rdh1, Rdh2, Rdh10, EbicsRdh2, Pkcs12, FourStore };
enum class Road { NewFile, ExistingFile };
enum class Key { Signing, Cipher };

struct LengthCase {
    std::string name;
    Medium medium;
    Road road;
    Key key;
    // Significant bytes of the page's modulus.
    size_t modulusBytes;
    bool accepted;
    // What the trace names as the reason of a refusal.
    std::string refusal;
};

void PrintTo(const LengthCase& c, std::ostream* out)
{
    *out << c.name;
}

bool isLetterInit(Medium medium)
{
    return medium == Medium::EbicsRdh2 || medium == Medium::Pkcs12 || medium == Medium::FourStore;
}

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
        ZsTest::writeRdhKeyFile(keyFile, {.kind = kind, .password = kPassword});
    }

    Trace traceNow() const
    {
        return {std::filesystem::exists(keyFile) ? ZsTest::readTestFile(keyFile) : "",
                fileIdentity(keyFile), folderListing(dir.path()),
                ZsTest::readTestFile(settings.userFile())};
    }

    // The page of the set-up with the case's short key; a letter init is
    // signed by the bank, whose signing key it then has to carry.
    void lengthPage(const LengthCase& c)
    {
        const bool letterInit = isLetterInit(c.medium);
        parameters = bankPage(letterInit ? "application/x-quenor-sealkit-ebics-software"
                                         : "application/x-quenor-sealkit-init-soft",
                              letterInit ? "init" : "");
        // An RDH-1 bank-key record holds at most 1024 bits, an RDH-10 one at
        // least 1536.
        const ZsTest::TestRsaKey& bank = ZsTest::rsaTestKey(c.medium == Medium::Rdh1 ? 1024 : 2048);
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
        const std::string shortKey = b64(modulusOf(c.modulusBytes));
        parameters[c.key == Key::Signing ? "BankSignKeyModulus" : "BankCiphKeyModulus"] = shortKey;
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
        parameters["SecurityMethod"] = "X002/A005";
        parameters["UserName"] = b64("Anna Muster");
        parameters["UserEmail"] = b64("anna@example.org");
        if (c.medium == Medium::FourStore) {
            parameters["ModeFlags"] = "SkipUserIniLetter,RequireUserSignKeyCertificate";
        }
        const std::string pem = writePrivateKeyPem(dir.path() / "bank.pem", bank);
        parameters["BankSignature"] = b64(x002Signature(pem, initSignedParameterText(parameters)));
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
        if (field == "Pin" || field == "UserId") {
            return {"Init", field == "Pin" ? kPassword : "USER1"};
        }
        if (field == "NewPin") {
            return {"Next", kPassword};
        }
        return {"Next", ""};
    });
    ASSERT_TRUE(end.posted) << (end.pages.empty() ? "" : end.pages.back().toStyledString());
    EXPECT_EQ(end.result.at("ReturnCode"), c.accepted ? "0" : "101")
        << Fields(end.result)["ReturnMessage"];
    EXPECT_EQ(refused, !c.accepted) << refusalPage;
    if (c.accepted) {
        if (c.medium == Medium::Pkcs12) {
            expectStoredCipherKey(modulusOf(c.modulusBytes));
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
    return {
        // The init-soft type on the three HBCI formats.
        {"InitSoftRdh1SixteenByteSigningKey", Medium::Rdh1, Road::NewFile, Key::Signing, 16, false,
         halfKey},
        {"InitSoftRdh1ShortSigningKey", Medium::Rdh1, Road::NewFile, Key::Signing, 39, false,
         halfKey},
        {"InitSoftRdh1ShortestSigningKey", Medium::Rdh1, Road::NewFile, Key::Signing, 40, true, ""},
        {"InitSoftRdh1ShortCipherKey", Medium::Rdh1, Road::NewFile, Key::Cipher, 16, false,
         messageKey},
        {"InitSoftRdh1ShortestCipherKey", Medium::Rdh1, Road::NewFile, Key::Cipher, 17, true, ""},
        {"InitSoftRdh2ShortSigningKey", Medium::Rdh2, Road::ExistingFile, Key::Signing, 127, false,
         rdh2},
        {"InitSoftRdh2ShortestSigningKey", Medium::Rdh2, Road::ExistingFile, Key::Signing, 128,
         true, ""},
        {"InitSoftRdh2NewShortCipherKey", Medium::Rdh2, Road::NewFile, Key::Cipher, 16, false,
         rdh2},
        {"InitSoftRdh10ShortCipherKey", Medium::Rdh10, Road::ExistingFile, Key::Cipher, 191, false,
         rdh10},
        // The EBICS letter init on RDH-2, single-file and four-store PKCS#12.
        {"LetterInitEbicsRdh2ShortCipherKey", Medium::EbicsRdh2, Road::ExistingFile, Key::Cipher,
         16, false, rdh2},
        {"LetterInitPkcs12ShortCipherKey", Medium::Pkcs12, Road::NewFile, Key::Cipher, 16, false,
         messageKey},
        {"LetterInitPkcs12ShortestCipherKey", Medium::Pkcs12, Road::NewFile, Key::Cipher, 17, true,
         ""},
        {"LetterInitFourStoreShortCipherKey", Medium::FourStore, Road::NewFile, Key::Cipher, 16,
         false, messageKey},
    };
}

INSTANTIATE_TEST_SUITE_P(Lengths, BankKeyLengthHost, ::testing::ValuesIn(lengthCases()),
                         [](const ::testing::TestParamInfo<LengthCase>& row) {
                             return row.param.name;
                         });

} // namespace
