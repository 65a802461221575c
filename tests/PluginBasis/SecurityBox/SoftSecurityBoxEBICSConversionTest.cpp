// The EBICS key-file box moving an RDH-2 file's keys into PKCS#12 form, over
// the security library's own media: the file converted in place to a
// four-store file with new self-signed keys, and the upload data of the
// user's current keys. The converted file is read back by the library's
// four-store medium; the upload data by the openssl program, as a bank would.

#include "SecurityBoxTestBase.h"

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Values/KeyInfo.h"
#include "Core/MissingMediaException.h"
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

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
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

// The deployment's fixed part of the upload password in the tests, and the
// setting line that carries it.
constexpr std::string_view kFixedPart = "Zs-Upload-Part16";

std::string fixedPartSetting()
{
    return "Pkcs12UploadPasswordPart=" + ByteArray(kFixedPart).toHexString() + "\n";
}

// The PEM blocks of one kind in openssl's output.
std::vector<std::string> pemBlocks(const std::string& text, const std::string& kind)
{
    const std::string begin = "-----BEGIN " + kind + "-----";
    const std::string end = "-----END " + kind + "-----";
    std::vector<std::string> blocks;
    for (size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at + 1)) {
        const size_t stop = text.find(end, at);
        if (stop == std::string::npos) {
            break;
        }
        blocks.push_back(text.substr(at, stop + end.size() - at) + "\n");
    }
    return blocks;
}

class SoftSecurityBoxEBICSConversion : public SecurityBoxTestBase {
protected:
    template <class T> using Ptr = SecurityApi::HeapObjectPtr<T>;

    SoftSecurityBoxEBICSConversion() { writeSettings(fixedPartSetting()); }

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

    // What `openssl pkcs12` prints of upload data under a password, with
    // its exit code.
    OpensslRun openUploadData(const ByteArray& data, const std::string& password,
                              const std::vector<std::string>& options)
    {
        const std::filesystem::path upload = dir.path() / "upload.p12";
        SecurityApi::DiskFile(upload.string()).write(data);
        std::vector<std::string> arguments{"pkcs12", "-in", upload.string(), "-passin",
                                           "pass:" + password};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return runOpenssl(arguments);
    }

    // Four-store media whose new authentication keys are too short to be
    // made: their generation fails.
    static KeyFileMediaFactories shortAuthenticationKeys()
    {
        KeyFileMediaFactories makers = libraryKeyFileMediaFactories();
        makers.pkcs12File2 = [](const SecurityApi::DiskFile& file,
                                const SecurityApi::CallBackContainer& callbacks,
                                const Pkcs12MediumSettings& given) {
            Pkcs12MediumSettings shorter = given;
            shorter.signKeyLength = 64;
            return makePkcs12File2Factory(file, callbacks, shorter);
        };
        return makers;
    }

    static std::string uploadPassword(const std::string& callerBytes)
    {
        return std::string(kPassword) + std::string(kFixedPart) + callerBytes;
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

TEST_F(SoftSecurityBoxEBICSConversion, AnAccessBehindAnotherOneIsConvertedWithItsBankKeys)
{
    // The access is record 2 of the RDH-2 file but record 1 of the new one.
    RdhKeyFileOptions options;
    options.otherAccessFirst = true;
    const RdhKeyFile rdh2 = rdh2File(options);
    const Ptr<SoftSecurityBoxEBICS> converting = box();
    ASSERT_EQ(converting->getBankAccount().getBankReference(), 2);

    converting->generateSelfSignedUserKeys();
    EXPECT_TRUE(converting->isFourStore());
    EXPECT_EQ(converting->getBankAccount().getBankReference(), 1);
    EXPECT_EQ(converting->getBankSignKey().getModulus(),
              rdh2.bankSigningKey->publicKey.getModulus());

    const std::unique_ptr<SecurityApi::Pkcs12File2> file = readFourStore();
    ASSERT_EQ(file->bankConnections.count(), 1U);
    const auto connection = file->bankConnections.at(0);
    EXPECT_EQ(connection->getUserId().toStdString(), "USER1");
    ASSERT_TRUE(connection->getBankKey(1));
    ASSERT_TRUE(connection->getBankKey(2));
    EXPECT_EQ(connection->getBankKey(2)->getModulus(),
              rdh2.bankEncryptionKey->publicKey.getModulus());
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

TEST_F(SoftSecurityBoxEBICSConversion, ABankEncryptionKeyTheFileLacksIsLeftOut)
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

// The four-store file keeps the bank access only through its bank keys:
// without the bank's signature key the file is not converted.
TEST_F(SoftSecurityBoxEBICSConversion, WithoutABankSignatureKeyTheFileIsNotConverted)
{
    RdhKeyFileOptions options;
    options.withBankSigningKey = false;
    rdh2File(options);
    const std::string before = readBytes(path);
    const Ptr<SoftSecurityBoxEBICS> converting = box();
    EXPECT_THROW(converting->generateSelfSignedUserKeys(), SecurityApi::KeyNotFoundException);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_FALSE(converting->isFourStore());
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
    const KeyFileMediaFactories shortKeys = shortAuthenticationKeys();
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

// The converted file replaces the RDH-2 file as the box opened it; a file
// another program wrote there since is left as it is, as every key-file
// write leaves it: the box's answer to the medium request refuses.
TEST_F(SoftSecurityBoxEBICSConversion, AnRdh2FileAnotherProgramRewroteIsNotConverted)
{
    const RdhKeyFile rdh2 = rdh2File();
    const Ptr<SoftSecurityBoxEBICS> converting = box();
    EXPECT_EQ(converting->getUserSignKeyVersion(), 1);
    const std::string rewritten = readBytes(path) + "and another program's bytes";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << rewritten;

    EXPECT_EQ(messageOf<MissingMediaException>([&] { converting->generateSelfSignedUserKeys(); }),
              "No card inserted.");
    EXPECT_EQ(readBytes(path), rewritten);
    EXPECT_FALSE(converting->isFourStore());
    EXPECT_EQ(converting->getPublicUserDigSignKey().getModulus(),
              rdh2.userSigningKey->publicKey.getModulus());
}

TEST_F(SoftSecurityBoxEBICSConversion, ASingleStorePkcs12BoxRefusesConversionAndUploadData)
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
    settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\n" + single.issuerSettings() +
                              fixedPartSetting());
    EXPECT_EQ(messageOf<UnsupportedOperationException>([&] {
                  pkcs12->createPkcs12UploadData(ByteArray(std::string_view("ABCDEFGHIJKLMNOP")));
              }),
              "unsupported medium type: 10");
    EXPECT_EQ(readBytes(single.path), before);
}

// The bank's side of the upload data of an RDH-2 file: it opens with the
// whole upload password only and holds the two current key pairs with their
// self-signed certificates, and the bank keys.
TEST_F(SoftSecurityBoxEBICSConversion, UploadDataOfAnRdh2FileOpensWithTheUploadPasswordOnly)
{
    const RdhKeyFile rdh2 = rdh2File();
    const std::string before = readBytes(path);
    const Ptr<SoftSecurityBoxEBICS> uploading = box();
    const ByteArray data =
        uploading->createPkcs12UploadData(ByteArray(std::string_view("ABCDEFGHIJKLMNOP")));
    EXPECT_TRUE(traced("Generating new PKCS12-UploadData with self signed certificates..."));
    EXPECT_EQ(trace().find(kPassword), std::string::npos);
    EXPECT_EQ(trace().find(std::string(kFixedPart)), std::string::npos);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_FALSE(uploading->isFourStore());

    const std::string password = uploadPassword("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(openUploadData(data, password, {"-info", "-noout"}).exitCode, 0);
    for (const std::string& wrong :
         {std::string(kPassword) + std::string(kFixedPart), std::string(kPassword),
          std::string(kPassword) + "ABCDEFGHIJKLMNOP",
          std::string(kPassword) + "Zs-Upload-Part17" + "ABCDEFGHIJKLMNOP"}) {
        EXPECT_NE(openUploadData(data, wrong, {"-info", "-noout"}).exitCode, 0) << wrong;
    }

    const OpensslRun users = openUploadData(data, password, {"-nokeys", "-clcerts"});
    ASSERT_EQ(users.exitCode, 0);
    const std::vector<std::string> certificates = pemBlocks(users.output, "CERTIFICATE");
    ASSERT_EQ(certificates.size(), 2U) << users.output;
    std::vector<std::string> moduli;
    for (const std::string& certificate : certificates) {
        const OpensslRun text = runOpenssl({"x509", "-noout", "-text"}, certificate);
        EXPECT_NE(text.output.find("Non Repudiation"), std::string::npos) << text.output;
        EXPECT_NE(text.output.find("Not After : Dec 31 23:59:59 9999 GMT"), std::string::npos)
            << text.output;
        EXPECT_NE(text.output.find("Subject: CN = Anna Muster"), std::string::npos) << text.output;
        moduli.push_back(opensslValue({"x509", "-noout", "-modulus"}, certificate));
    }
    std::sort(moduli.begin(), moduli.end());
    std::vector<std::string> expected{rdh2.userDecryptionKey->publicKey.getModulus().toHexString(),
                                      rdh2.userSigningKey->publicKey.getModulus().toHexString()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(moduli, expected);

    const OpensslRun banks = openUploadData(data, password, {"-nokeys", "-cacerts"});
    const std::vector<std::string> bankCertificates = pemBlocks(banks.output, "CERTIFICATE");
    ASSERT_EQ(bankCertificates.size(), 2U) << banks.output;
    std::vector<std::string> bankModuli;
    for (const std::string& certificate : bankCertificates) {
        bankModuli.push_back(opensslValue({"x509", "-noout", "-modulus"}, certificate));
    }
    std::sort(bankModuli.begin(), bankModuli.end());
    std::vector<std::string> expectedBank{
        rdh2.bankSigningKey->publicKey.getModulus().toHexString(),
        rdh2.bankEncryptionKey->publicKey.getModulus().toHexString()};
    std::sort(expectedBank.begin(), expectedBank.end());
    EXPECT_EQ(bankModuli, expectedBank);

    // The keys themselves, which only the right password decrypts.
    const OpensslRun keys = openUploadData(data, password, {"-nocerts", "-nodes"});
    EXPECT_EQ(pemBlocks(keys.output, "PRIVATE KEY").size(), 2U);
}

TEST_F(SoftSecurityBoxEBICSConversion, TheSameCallerBytesGiveTheSamePasswordOtherBytesAnother)
{
    rdh2File();
    const Ptr<SoftSecurityBoxEBICS> uploading = box();
    const ByteArray first = uploading->createPkcs12UploadData(ByteArray(std::string_view("AAAA")));
    const ByteArray again = uploading->createPkcs12UploadData(ByteArray(std::string_view("AAAA")));
    const ByteArray other = uploading->createPkcs12UploadData(ByteArray(std::string_view("BBBB")));
    EXPECT_EQ(openUploadData(first, uploadPassword("AAAA"), {"-info", "-noout"}).exitCode, 0);
    EXPECT_EQ(openUploadData(again, uploadPassword("AAAA"), {"-info", "-noout"}).exitCode, 0);
    EXPECT_NE(openUploadData(other, uploadPassword("AAAA"), {"-info", "-noout"}).exitCode, 0);
    EXPECT_EQ(openUploadData(other, uploadPassword("BBBB"), {"-info", "-noout"}).exitCode, 0);
}

// Upload data of a file without bank keys carries the user's keys alone.
TEST_F(SoftSecurityBoxEBICSConversion, UploadDataOfAFileWithoutBankKeysHasNoBankCertificates)
{
    RdhKeyFileOptions options;
    options.withBankSigningKey = false;
    options.withBankEncryptionKey = false;
    rdh2File(options);
    const ByteArray data = box()->createPkcs12UploadData(ByteArray(std::string_view("CCCC")));
    const std::string password = uploadPassword("CCCC");
    const OpensslRun users = openUploadData(data, password, {"-nokeys", "-clcerts"});
    ASSERT_EQ(users.exitCode, 0);
    EXPECT_EQ(pemBlocks(users.output, "CERTIFICATE").size(), 2U);
    const OpensslRun banks = openUploadData(data, password, {"-nokeys", "-cacerts"});
    ASSERT_EQ(banks.exitCode, 0);
    EXPECT_TRUE(pemBlocks(banks.output, "CERTIFICATE").empty()) << banks.output;
}

// A four-store file gives itself, all four stores, under the upload password.
TEST_F(SoftSecurityBoxEBICSConversion, UploadDataOfAFourStoreFileIsTheFileUnderTheUploadPassword)
{
    rdh2File();
    const Ptr<SoftSecurityBoxEBICS> converting = box();
    converting->generateSelfSignedUserKeys();
    const std::string before = readBytes(path);
    newTrace();
    const ByteArray data =
        box()->createPkcs12UploadData(ByteArray(std::string_view("ABCDEFGHIJKLMNOP")));
    EXPECT_FALSE(traced("Generating new PKCS12-UploadData with self signed certificates..."));
    EXPECT_EQ(readBytes(path), before);
    const OpensslRun keys =
        openUploadData(data, uploadPassword("ABCDEFGHIJKLMNOP"), {"-nocerts", "-nodes"});
    ASSERT_EQ(keys.exitCode, 0);
    EXPECT_EQ(pemBlocks(keys.output, "PRIVATE KEY").size(), 4U);
    for (const char* store :
         {" AuthKeyStore", " DigKeyStore", " NewAuthKeyStore", " NewDigKeyStore"}) {
        EXPECT_NE(keys.output.find(std::string(kIssuerName) + store), std::string::npos) << store;
    }
}

// Without the deployment's part nothing is opened, asked for or written.
TEST_F(SoftSecurityBoxEBICSConversion, UploadDataNeedsAWellFormedFixedPartSetting)
{
    const std::string digits = ByteArray(kFixedPart).toHexString();
    const struct {
        const char* what;
        std::string lines;
    } cases[] = {
        {"missing", ""},
        {"empty", "Pkcs12UploadPasswordPart=\n"},
        {"31 digits", "Pkcs12UploadPasswordPart=" + digits.substr(1) + "\n"},
        {"34 digits", "Pkcs12UploadPasswordPart=" + digits + "41\n"},
        {"not hex", "Pkcs12UploadPasswordPart=" + digits.substr(2) + "4G\n"},
        {"byte 80", "Pkcs12UploadPasswordPart=80" + digits.substr(2) + "\n"},
        {"byte FF", "Pkcs12UploadPasswordPart=" + digits.substr(2) + "ff\n"},
    };
    // No file at the path and no password: opening it would fail otherwise.
    for (const auto& each : cases) {
        writeSettings(each.lines);
        const Ptr<SoftSecurityBoxEBICS> uploading =
            SecurityApi::makeHeapObject<SoftSecurityBoxEBICS>(
                SecurityMethod(), SignatureKindAuthentication, nullptr, path.string(), logger,
                MediumKind::Rdh2, false, nullptr, true);
        EXPECT_EQ(
            messageOf<SecurityApi::SecurityFileException>(
                [&] { uploading->createPkcs12UploadData(ByteArray(std::string_view("ABCD"))); }),
            "The machine-wide setting Pkcs12UploadPasswordPart is missing or not 32 hex digits of bytes below 80.")
            << each.what;
        EXPECT_FALSE(std::filesystem::exists(path)) << each.what;
    }
}

// A four-store file reached through the RDH-2 kind has no RDH-2 access to
// copy: refused before the new file is written, the box keeps its file.
TEST_F(SoftSecurityBoxEBICSConversion, AFourStoreFileHasNoRdh2AccessToCopy)
{
    const RdhKeyFile rdh2 = rdh2File();
    const Ptr<SoftSecurityBoxEBICS> converting = box();
    converting->generateSelfSignedUserKeys();
    const Ptr<SoftSecurityBoxEBICS> reopened = box();
    const std::string before = readBytes(path);
    const std::pair<const char*, Ptr<SoftSecurityBoxEBICS>> boxes[] = {
        {"the box that converted the file", converting},
        {"a box that opens it afresh", reopened},
    };
    for (const auto& [what, copying] : boxes) {
        copying->setNewPin(ByteArray(std::string_view("fresh.word")));
        // The name a key-file mode reserves for the new file.
        const std::filesystem::path target = dir.path() / "user-V0002.key";
        std::ofstream(target).close();
        EXPECT_EQ(messageOf<SecurityApi::SecurityFileException>(
                      [&] { copying->copyBankAccountToNewDisk(target.string()); }),
                  "Copying bank accounts from a PKCS12 file to an RDH2 disk is not supported.")
            << what;
        EXPECT_EQ(std::filesystem::file_size(target), 0U) << what;
        EXPECT_EQ(readBytes(path), before) << what;
        EXPECT_TRUE(copying->isFourStore()) << what;
        EXPECT_EQ(copying->getPublicUserDigSignKey().getModulus(),
                  rdh2.userSigningKey->publicKey.getModulus())
            << what;
    }
}

// A generation that fails in an existing four-store file writes nothing,
// and the box reads the file again: what it saves later reaches the disk.
TEST_F(SoftSecurityBoxEBICSConversion,
       AFailedGenerationInAFourStoreFileLeavesItAndLaterWritesGoThrough)
{
    rdh2File();
    box()->generateSelfSignedUserKeys();
    const std::string before = readBytes(path);
    const ByteArray waiting = readFourStore()->newAuthKey.getModulus();
    const ByteArray digital = readFourStore()->digKey.getModulus();

    const Ptr<SoftSecurityBoxEBICS> failing = box("Anna Muster", shortAuthenticationKeys());
    EXPECT_THROW(failing->generateSelfSignedUserKeys(), SecurityApi::SecurityFileException);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(readFourStore()->newAuthKey.getModulus(), waiting);

    failing->generateUserDigSignKey();
    EXPECT_NE(readFourStore()->digKey.getModulus(), digital);
    EXPECT_EQ(readFourStore()->newAuthKey.getModulus(), waiting);
}

} // namespace
} // namespace ZsTest
