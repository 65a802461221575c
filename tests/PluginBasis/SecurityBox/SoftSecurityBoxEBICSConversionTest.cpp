// The EBICS key-file box moving an RDH-2 file's keys into PKCS#12 form, over
// the security library's own media: the file converted in place to a
// four-store file with new self-signed keys, and the upload data of the
// user's current keys. The converted file is read back by the library's
// four-store medium; the upload data by the openssl program, as a bank would.

#include "SecurityBoxTestBase.h"

#include "Common/KeyInfo.h"
#include "Common/ParameterException.h"
#include "Common/PasswordAbortException.h"
#include "Common/SecurityFileException.h"
#include "Core/Tools.h"
#include "Pkcs12File/Pkcs12FileBankConnection.h"
#include "Pkcs12File2/Pkcs12File2.h"
#include "Pkcs12File2/Pkcs12File2Factory.h"
#include "Rdh2Disk/Rdh2Disk.h"
#include "SecurityBox/KeyFileMediaFactories.h"
#include "SecurityBox/KeyFileMediumTypes.h"
#include "SecurityBox/SoftSecurityBoxEBICS.h"
#include "SecurityBox/SoftSecurityBoxFactory.h"
#include "SecurityBox/UnsupportedOperationException.h"
#include "support/ExceptionMessage.h"
#include "support/OpensslCli.h"
#include "support/Pkcs12KeyFileMaker.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RsaKeyMaker.h"
#include "support/ScriptedCallbacks.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;

namespace ZsTest {
namespace {

constexpr const char* kPassword = "secret.word";
constexpr const char* kIssuerName = "Zantrel Test CA";
constexpr const char* kIssuerEmail = "ca@example.org";

std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string issuerKeyText()
{
    unsigned char* out = nullptr;
    const int length = i2d_PrivateKey(rsaTestKey(2048).openssl.get(), &out);
    EXPECT_GT(length, 0);
    const std::string der(reinterpret_cast<const char*>(out), length > 0 ? length : 0);
    OPENSSL_free(out);
    return base64Encode(der);
}

class SoftSecurityBoxEBICSConversion : public SecurityBoxTestBase {
protected:
    template <class T> using Ptr = SecurityApi::HeapObjectPtr<T>;

    SoftSecurityBoxEBICSConversion() { writeSettings(); }

    void writeSettings(const std::string& extraLines = {}) const
    {
        settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\nPkcs12IssuerKey=" +
                                  issuerKeyText() + "\nPkcs12IssuerName=" + kIssuerName +
                                  "\nPkcs12IssuerEmail=" + kIssuerEmail + "\n" + extraLines);
    }

    RdhKeyFile rdh2File(RdhKeyFileOptions options = {})
    {
        options.kind = RdhKind::Rdh2Ebics;
        // Test keys are shared by size: bank keys of the users' size would
        // be the users' keys.
        options.bankKeyBits = 1536;
        return writeRdhKeyFile(path, options);
    }

    // A box over the file as the key-file box factory makes it for an EBICS
    // key file, with the user's name for the certificates, password given
    // and the file's access selected.
    Ptr<SoftSecurityBoxEBICS> box(const std::string& userName = "Anna Muster",
                                  KeyFileMediaFactories makers = libraryKeyFileMediaFactories())
    {
        Ptr<InputParameters> parameters = SecurityApi::makeHeapObject<InputParameters>();
        if (!userName.empty()) {
            parameters->set("UserName", base64Encode(userName));
        }
        Ptr<SoftSecurityBoxEBICS> made = SecurityApi::makeHeapObject<SoftSecurityBoxEBICS>(
            SecurityMethod(), SignatureKindAuthentication, nullptr, path.string(), logger,
            MediumKind::Rdh2, false, parameters, true, std::move(makers));
        made->setPin(ByteArray(std::string_view(kPassword)));
        made->selectBankAccount("280", "12345678", "USER1");
        return made;
    }

    // The file as the library's four-store medium reads it with the password.
    std::unique_ptr<SecurityApi::Pkcs12File2> readFourStore()
    {
        readCallbacks.alwaysAnswerPin(kPassword);
        auto medium = std::make_unique<SecurityApi::Pkcs12File2>(
            SecurityApi::DiskFile(path.string()), readCallbacks.container(), kIssuerName,
            kIssuerEmail, *readPkcs12Issuer().key, 256, 256, "Anna Muster", "");
        medium->start();
        return medium;
    }

    TempDir dir;
    std::filesystem::path path = dir.path() / "user.key";
    ScriptedCallbacks readCallbacks;
};

// What the RDH-2 file's keys look like after the conversion: the EBICS
// authentication key is the file's decryption key pair, the digital
// signing key its signing key pair.
TEST_F(SoftSecurityBoxEBICSConversion, ConvertsAnRdh2FileInPlaceWithItsKeysAndBankKeys)
{
    const RdhKeyFile rdh2 = rdh2File();
    const Ptr<SoftSecurityBoxEBICS> converting = box();
    const int32_t authNumber = converting->getUserSignKeyNumber();
    const int32_t authVersion = converting->getUserSignKeyVersion();
    const int32_t digNumber = converting->getUserDigSignKeyNumber();
    const int32_t digVersion = converting->getUserDigSignKeyVersion();
    EXPECT_EQ(authVersion, 1);
    EXPECT_EQ(digVersion, 1);

    converting->generateSelfSignedUserKeys();
    EXPECT_TRUE(converting->isFourStore());
    EXPECT_TRUE(
        traced("Generating new user keys with self signed certificates in new Pkcs12File2..."));
    EXPECT_EQ(trace().find(kPassword), std::string::npos);
    EXPECT_FALSE(SecurityApi::Rdh2Disk::isRdh2DiskFile(SecurityApi::DiskFile(path.string())));

    // Same password, old pairs as the current ones, new pairs waiting.
    const std::unique_ptr<SecurityApi::Pkcs12File2> file = readFourStore();
    EXPECT_EQ(file->userKey.getModulus(), rdh2.userDecryptionKey->publicKey.getModulus());
    EXPECT_EQ(file->authKeyNumber, authNumber);
    EXPECT_EQ(file->authKeyVersion, authVersion);
    EXPECT_EQ(file->digKey.getModulus(), rdh2.userSigningKey->publicKey.getModulus());
    EXPECT_EQ(file->digKeyNumber, digNumber);
    EXPECT_EQ(file->digKeyVersion, digVersion);
    ASSERT_FALSE(file->newAuthKey.isNull());
    ASSERT_FALSE(file->newDigKey.isNull());
    EXPECT_EQ(file->newAuthKey.modulusBits(), 2048U);
    EXPECT_EQ(file->newDigKey.modulusBits(), 1024U); // A004's default
    EXPECT_EQ(file->newAuthKeyVersion, authVersion + 1);
    EXPECT_EQ(file->newDigKeyVersion, digVersion + 1);
    EXPECT_FALSE(file->newAuthCertificate.isNull());
    EXPECT_FALSE(file->newDigCertificate.isNull());
    // The current keys are in use.
    EXPECT_EQ(file->authKeyState, 1);
    EXPECT_EQ(file->digKeyState, 1);

    // Both bank keys, as certificates of the deployment's issuer.
    ASSERT_EQ(file->bankConnections.count(), 1U);
    const auto connection = file->bankConnections.at(0);
    ASSERT_TRUE(connection->getBankKey(1));
    ASSERT_TRUE(connection->getBankKey(2));
    EXPECT_EQ(connection->getBankKey(1)->getModulus(), rdh2.bankSigningKey->publicKey.getModulus());
    EXPECT_EQ(connection->getBankKey(2)->getModulus(),
              rdh2.bankEncryptionKey->publicKey.getModulus());
    EXPECT_EQ(connection->getBankCode().toStdString(), "12345678");
    EXPECT_EQ(connection->getUserId().toStdString(), "USER1");

    // The box goes on with the converted file, and so does a new one.
    EXPECT_EQ(converting->getPublicUserDigSignKey().getModulus(),
              rdh2.userSigningKey->publicKey.getModulus());
    const Ptr<SoftSecurityBoxEBICS> reopened = box();
    EXPECT_EQ(reopened->getBankSignKey().getModulus(), rdh2.bankSigningKey->publicKey.getModulus());
    EXPECT_TRUE(reopened->isFourStore());
}

TEST_F(SoftSecurityBoxEBICSConversion, SecondCallGeneratesKeysInTheExistingFourStoreFile)
{
    const RdhKeyFile rdh2 = rdh2File();
    const Ptr<SoftSecurityBoxEBICS> converting = box();
    converting->generateSelfSignedUserKeys();
    const ByteArray firstNewAuth = readFourStore()->newAuthKey.getModulus();

    newTrace();
    const Ptr<SoftSecurityBoxEBICS> again = box();
    again->generateSelfSignedUserKeys();
    EXPECT_TRUE(
        traced("Generating new user keys with self signed certificates in existing Pkcs12File2..."))
        << trace();
    EXPECT_FALSE(
        traced("Generating new user keys with self signed certificates in new Pkcs12File2..."));
    const std::unique_ptr<SecurityApi::Pkcs12File2> file = readFourStore();
    EXPECT_NE(file->newAuthKey.getModulus(), firstNewAuth);
    EXPECT_EQ(file->userKey.getModulus(), rdh2.userDecryptionKey->publicKey.getModulus());
    EXPECT_EQ(file->digKey.getModulus(), rdh2.userSigningKey->publicKey.getModulus());
}

TEST_F(SoftSecurityBoxEBICSConversion, ABankKeyTheFileLacksIsNotCarriedOver)
{
    RdhKeyFileOptions options;
    options.withBankEncryptionKey = false;
    const RdhKeyFile rdh2 = rdh2File(options);
    box()->generateSelfSignedUserKeys();
    const std::unique_ptr<SecurityApi::Pkcs12File2> file = readFourStore();
    ASSERT_EQ(file->bankConnections.count(), 1U);
    const auto connection = file->bankConnections.at(0);
    ASSERT_TRUE(connection->getBankKey(1));
    EXPECT_EQ(connection->getBankKey(1)->getModulus(), rdh2.bankSigningKey->publicKey.getModulus());
    EXPECT_FALSE(connection->getBankKey(2));
}

// A conversion that fails, early or at the very end, leaves the RDH-2 file
// byte for byte and the box on it.
TEST_F(SoftSecurityBoxEBICSConversion, AFailedConversionLeavesFileAndBoxAsTheyWere)
{
    const RdhKeyFile rdh2 = rdh2File();
    const std::string before = readBytes(path);

    // The four-store file's one write is refused by the password callback.
    ScriptedCallbacks refusing;
    KeyFileMediaFactories refusingWrite = libraryKeyFileMediaFactories();
    refusingWrite.pkcs12File2 = [&refusing](const SecurityApi::DiskFile& file,
                                            const SecurityApi::CallBackContainer&,
                                            const Pkcs12MediumSettings& given) {
        refusing.cancelPin();
        const Pkcs12Issuer issuer = readPkcs12Issuer();
        return KeyFileMediaFactories::FactoryPtr(
            SecurityApi::makeHeapObject<SecurityApi::Pkcs12File2Factory>(
                file, refusing.container(), issuer.name, issuer.email, *issuer.key,
                given.signKeyLength, given.digitalKeyLength, given.userName, given.userEmail));
    };
    // The new authentication key is refused as too short, after everything
    // else has been carried over.
    KeyFileMediaFactories shortKeys = libraryKeyFileMediaFactories();
    shortKeys.pkcs12File2 = [](const SecurityApi::DiskFile& file,
                               const SecurityApi::CallBackContainer& callbacks,
                               const Pkcs12MediumSettings& given) {
        Pkcs12MediumSettings shorter = given;
        shorter.signKeyLength = 64;
        return makePkcs12File2Factory(file, callbacks, shorter);
    };
    struct Case {
        const char* what;
        std::function<Ptr<SoftSecurityBoxEBICS>()> make;
    };
    const Case cases[] = {
        // No name or e-mail address for the certificates: message 382.
        {"no user name", [&] { return box(""); }},
        {"key generation refused", [&] { return box("Anna Muster", shortKeys); }},
        {"write refused", [&] { return box("Anna Muster", refusingWrite); }},
    };
    for (const Case& each : cases) {
        const Ptr<SoftSecurityBoxEBICS> converting = each.make();
        EXPECT_THROW(converting->generateSelfSignedUserKeys(), SecurityApi::BaseException)
            << each.what;
        EXPECT_EQ(readBytes(path), before) << each.what;
        EXPECT_FALSE(converting->isFourStore()) << each.what;
        // Still the RDH-2 medium: its keys sign, its bank keys are there.
        EXPECT_EQ(converting->getPublicUserDigSignKey().getModulus(),
                  rdh2.userSigningKey->publicKey.getModulus())
            << each.what;
        EXPECT_EQ(converting->getBankSignKey().getModulus(),
                  rdh2.bankSigningKey->publicKey.getModulus())
            << each.what;
        EXPECT_EQ(converting->getUserSignKeyVersion(), 1) << each.what;
    }
    // The one request of the refused write: the converted file's password.
    EXPECT_EQ(refusing.pinRequests(), (std::vector<int32_t>{3}));
}

TEST_F(SoftSecurityBoxEBICSConversion, ASingleStorePkcs12BoxRefusesTheConversion)
{
    const Pkcs12KeyFile single = writePkcs12KeyFile(dir.path() / "user.p12");
    settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\n" + single.issuerSettings());
    const std::string before = readBytes(single.path);
    const Ptr<SoftSecurityBoxEBICS> pkcs12 = SecurityApi::makeHeapObject<SoftSecurityBoxEBICS>(
        SecurityMethod(), SignatureKindAuthentication, nullptr, single.path.string(), logger,
        MediumKind::Pkcs12, false, nullptr, true);
    pkcs12->setPin(ByteArray(std::string_view(single.options.password)));
    EXPECT_EQ(
        messageOf<UnsupportedOperationException>([&] { pkcs12->generateSelfSignedUserKeys(); }),
        "unsupported medium type: 10");
    EXPECT_EQ(readBytes(single.path), before);
}

} // namespace
} // namespace ZsTest
