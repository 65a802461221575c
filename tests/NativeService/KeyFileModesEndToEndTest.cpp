// The key-file sign and login modes through the shipped `nativehost`, driven
// as the browser extension drives it. The test plays the bank: it signs the
// page's parameters with the bank key stored on the key file, using the
// openssl program, and checks every user signature with the openssl program.
#include "nmdriver/NativeMessagingDriver.h"

#include "EndToEndSupport.h"
#include "HostEvents.h"

#include "support/OpensslCli.h"
#include "support/Pkcs12KeyFileMaker.h"
#include "support/RdhKeyFileMaker.h"
#include "support/ScopedEnvironment.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace ZsTools;
using namespace NativeServiceTest;
using SecurityApi::ByteArray;
using ZsTest::opensslOutput;
using ZsTest::RdhKind;
using ZsTest::readTestFile;

namespace {

const std::string kPassword = "secret.word";

enum class Family { Ebics, Hbci };

struct BnDeleter {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

// n - m as a block of n's length: the other form of an ISO 9796-2
// signature opens to it.
std::string complement(const ByteArray& modulus, const std::string& block)
{
    const Bn n(BN_bin2bn(modulus.get(), static_cast<int>(modulus.size()), nullptr));
    const Bn m(BN_bin2bn(reinterpret_cast<const unsigned char*>(block.data()),
                         static_cast<int>(block.size()), nullptr));
    Bn d(BN_new());
    BN_sub(d.get(), n.get(), m.get());
    std::string out(modulus.size(), '\0');
    BN_bn2binpad(d.get(), reinterpret_cast<unsigned char*>(out.data()),
                 static_cast<int>(out.size()));
    return out;
}

// One key file of one kind, one host per run, with its own settings: the
// key file's path as the last used one and a trace file.
class KeyFileHost : public HostTest {
protected:
    void useKeyFile(RdhKind kind, int bits = 1024)
    {
        ZsTest::RdhKeyFileOptions options;
        options.kind = kind;
        options.password = kPassword;
        options.userKeyBits = bits;
        options.bankKeyBits = bits;
        file = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
        bankKeyPem = writePrivateKeyPem(dir.path() / "bank.pem", *file.bankSigningKey);
        writeSettings(file.path.string());
    }

    void writeSettings(const std::string& keyFilePath, const char* pathName = "RdhDiskPath")
    {
        writeUserSettings(settings, "TraceFile=" + traceFile.string() + "\n" + pathName + "=" +
                                        keyFilePath + "\n");
    }

    // The page's parameters for a run of this family.
    void page(Family family, const std::string& mode)
    {
        parameters =
            bankPage(family == Family::Ebics ? "application/x-quenor-sealkit-ebics-software"
                                             : "application/x-quenor-sealkit-hbci-software",
                     mode);
        parameters["TransactionDescription"] = b64("Order 4711");
    }

    // The bank's signature over the parameters, made with the bank key of
    // the key file as the bank's server makes it.
    void signAsBank(RdhKind kind)
    {
        const std::string text = signedParameterText(parameters);
        std::string signature;
        if (kind == RdhKind::Rdh2Ebics) {
            signature = x002Signature(bankKeyPem, text);
        } else if (kind == RdhKind::Rdh2) {
            signature = iso9796Signature(bankKeyPem,
                                         file.bankSigningKey->publicKey.getModulus().size(), text);
        } else {
            signature = opensslOutput({"pkeyutl", "-sign", "-inkey", bankKeyPem, "-pkeyopt",
                                       "digest:sha256", "-pkeyopt", "rsa_padding_mode:pss",
                                       "-pkeyopt", "rsa_pss_saltlen:32"},
                                      digest(EVP_sha256(), digest(EVP_sha256(), text)));
        }
        parameters["BankSignature"] = b64(signature);
    }

    std::string publicKeyFile(const ZsTest::TestRsaKey& key, const std::string& name)
    {
        return writePublicKeyPem(dir.path() / (name + ".pub.pem"), key);
    }

    // openssl pkeyutl -verify of a signature over a hash value.
    bool opensslVerifies(const ZsTest::TestRsaKey& key, const std::string& hash,
                         const std::string& signature, bool pss)
    {
        return NativeServiceTest::opensslVerifies(publicKeyFile(key, "verify"), hash, signature,
                                                  pss, dir.path());
    }

    // The block an ISO 9796-2 signature opens to with openssl's raw public
    // operation, in its frame form (the smaller-of-s-and-n-s form opens to
    // n minus the frame).
    std::string opensslOpens(const ZsTest::TestRsaKey& key, const std::string& signature)
    {
        const std::string pub = publicKeyFile(key, "recover");
        const std::string block = opensslOutput({"pkeyutl", "-verifyrecover", "-pubin", "-inkey",
                                                 pub, "-pkeyopt", "rsa_padding_mode:none"},
                                                signature);
        if (!block.empty() && block.back() == '\xBC') {
            return block;
        }
        return complement(key.publicKey.getModulus(), block);
    }

    // Starts the host with the page and answers the key-file page and the
    // password page; then reads until the result is posted or a page with
    // Retry stops the run.
    RunEnd run(const std::string& password)
    {
        // A second password page stops the run: the password is asked for
        // once.
        return runOnKeyFile(*startHost(settings), parameters,
                            [&](int passwordPage) -> std::optional<std::string> {
                                if (passwordPage == 1) {
                                    return password;
                                }
                                return std::nullopt;
                            });
    }

    ZsTest::RdhKeyFile file;
    std::string bankKeyPem;
};

} // namespace

TEST_F(KeyFileHost, EbicsSignsHashValuesWithEachKeyAndSecurityMethod)
{
    useKeyFile(RdhKind::Rdh2Ebics);
    const std::string hash = digest(EVP_sha256(), "order data");
    struct Case {
        const char* method;
        const char* flags;
        bool digitalKey;
        bool pss;
    };
    const Case cases[] = {
        {"X002/A005", "", false, false},
        {"X002/A005", "CreateDigitalSignature", true, false},
        {"X002/A006", "CreateDigitalSignature", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.flags);
        page(Family::Ebics, "sign");
        parameters["SecurityMethod"] = c.method;
        parameters["ModeFlags"] = c.flags;
        parameters["SigHashValue"] = b64(hash);
        signAsBank(RdhKind::Rdh2Ebics);
        const RunEnd end = run(kPassword);
        ASSERT_TRUE(end.posted) << end.page.toStyledString();
        EXPECT_EQ(end.result.at("ReturnCode"), "0");
        const ZsTest::TestRsaKey& key =
            c.digitalKey ? *file.userSigningKey : *file.userDecryptionKey;
        // A006 encodes the hash value as the message of PSS, which hashes
        // it once more.
        const std::string message = c.pss ? digest(EVP_sha256(), hash) : hash;
        EXPECT_TRUE(opensslVerifies(key, message, unb64(end.result.at("SignatureValue")), c.pss));
    }
    EXPECT_EQ(trace().find(kPassword), std::string::npos);
}

// A sign run on a key file reads no XML and draws no text, so the host maps
// nothing of the XML reader (neither its module nor Xerces-C and what that
// pulls in) and nothing of the font module (fontconfig, FreeType, libpng).
TEST_F(KeyFileHost, ASignRunMapsNothingOfTheXmlReaderOrTheFonts)
{
    useKeyFile(RdhKind::Rdh2Ebics);
    page(Family::Ebics, "sign");
    parameters["SecurityMethod"] = "X002/A005";
    parameters["SigHashValue"] = b64(digest(EVP_sha256(), "order data"));
    signAsBank(RdhKind::Rdh2Ebics);
    const RunEnd end = [&] {
        const ZsTest::ScopedEnvironment loaderTrace("LD_DEBUG", "libs");
        return run(kPassword);
    }();
    ASSERT_TRUE(end.posted) << end.page.toStyledString();
    EXPECT_EQ(end.result.at("ReturnCode"), "0");
    const std::string loaded = readTestFile(settings.folder() / "stderr.txt");
    EXPECT_NE(loaded.find("libcrypto.so"), std::string::npos) << "no trace of the loader";
    for (const char* library :
         {"libxerces", "libzs_xmlengine", "libcurl", "libicu", "libzs_fontengine", "libfreetype",
          "libfontconfig", "libpng", "libbrotli", "libexpat"}) {
        EXPECT_EQ(loaded.find(library), std::string::npos) << library;
    }
}

// The page's custom texts are XML: the host reads them through the XML
// module beside it, loaded for that run. A host without the module beside
// it says so when it first reads XML.
TEST_F(KeyFileHost, CustomTextsAreReadThroughTheXmlModuleBesideTheHost)
{
    useKeyFile(RdhKind::Rdh2Ebics);
    page(Family::Ebics, "sign");
    parameters["SecurityMethod"] = "X002/A005";
    parameters["SigHashValue"] = b64(digest(EVP_sha256(), "order data"));
    parameters["Messages"] = b64("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<properties>"
                                 "<entry key=\"ButtonTextCancel\">Anhalten</entry></properties>");
    signAsBank(RdhKind::Rdh2Ebics);
    const auto password = [](int passwordPage) -> std::optional<std::string> {
        if (passwordPage == 1) {
            return kPassword;
        }
        return std::nullopt;
    };
    std::string pages;
    const RunEnd end = [&] {
        const ZsTest::ScopedEnvironment loaderTrace("LD_DEBUG", "libs");
        return runOnKeyFile(
            *startHost(settings), parameters, password,
            [&](int, const Json::Value& shown) { pages += shown.toStyledString(); });
    }();
    ASSERT_TRUE(end.posted) << end.page.toStyledString();
    EXPECT_EQ(end.result.at("ReturnCode"), "0");
    EXPECT_NE(pages.find("Anhalten"), std::string::npos) << pages;
    EXPECT_NE(readTestFile(settings.folder() / "stderr.txt").find("libzs_xmlengine.so"),
              std::string::npos);

    const std::filesystem::path alone = dir.path() / "alone" / "nativehost";
    std::filesystem::create_directories(alone.parent_path());
    std::filesystem::copy_file(ZS_NATIVEHOST_PROGRAM, alone);
    // The host finds its libraries beside itself only: the window-system
    // library goes with it, the XML module does not.
    const std::filesystem::path built = std::filesystem::path(ZS_NATIVEHOST_PROGRAM).parent_path();
    std::filesystem::copy_file(built / "libzs_window_system.so",
                               alone.parent_path() / "libzs_window_system.so");
    const RunEnd without = runOnKeyFile(*startHost(settings, alone.string()), parameters, password);
    std::string reported = trace() + without.page.toStyledString();
    for (const auto& [name, value] : without.result) {
        reported += name + "=" + value + "\n";
    }
    EXPECT_NE(reported.find("The XML reader module libzs_xmlengine.so cannot be loaded"),
              std::string::npos)
        << reported;
}

TEST_F(KeyFileHost, HbciSignsOnRdh2AndRdh10Files)
{
    for (const RdhKind kind : {RdhKind::Rdh2, RdhKind::Rdh10}) {
        SCOPED_TRACE(kind == RdhKind::Rdh2 ? "RDH-2" : "RDH-10");
        useKeyFile(kind, kind == RdhKind::Rdh2 ? 1024 : 2048);
        page(Family::Hbci, "sign");
        if (kind == RdhKind::Rdh10) {
            parameters["DiskType"] = "rdh10";
        }
        const std::string hash = kind == RdhKind::Rdh2 ? digest(EVP_ripemd160(), "order data")
                                                       : digest(EVP_sha256(), "order data");
        parameters["SigHashValue"] = b64(hash);
        signAsBank(kind);
        const RunEnd end = run(kPassword);
        ASSERT_TRUE(end.posted) << end.page.toStyledString();
        ASSERT_EQ(end.result.at("ReturnCode"), "0") << Fields(end.result)["ReturnMessage"];
        const std::string signature = unb64(end.result.at("SignatureValue"));
        if (kind == RdhKind::Rdh2) {
            const size_t length = file.userSigningKey->publicKey.getModulus().size();
            const std::string block = opensslOpens(*file.userSigningKey, signature);
            ASSERT_EQ(block.size(), length);
            EXPECT_EQ(block.substr(length - 21, 20), hash);
            EXPECT_EQ(block[0], '\x60');
        } else {
            EXPECT_TRUE(
                opensslVerifies(*file.userSigningKey, digest(EVP_sha256(), hash), signature, true));
        }
    }
}

TEST_F(KeyFileHost, LoginSignsTheLoginTextWithTheAuthenticationKey)
{
    useKeyFile(RdhKind::Rdh2Ebics);
    page(Family::Ebics, "login");
    parameters["SecurityMethod"] = "X002/A005";
    parameters["SigFragment"] = b64("challenge 8812");
    // The login mode checks no bank signature: none is given.
    const RunEnd end = run(kPassword);
    ASSERT_TRUE(end.posted) << end.page.toStyledString();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << Fields(end.result)["ReturnMessage"];
    const std::string text =
        "login:280:12345678:USER1:" + Fields(end.result)["SignatureID"] + ":challenge 8812";
    EXPECT_TRUE(opensslVerifies(*file.userDecryptionKey, digest(EVP_sha256(), text),
                                unb64(end.result.at("SignatureValue")), false));
    EXPECT_EQ(trace().find(kPassword), std::string::npos);
}

TEST_F(KeyFileHost, AChangedBankSignatureOrAWrongPasswordEndsTheRunAsThePageAsks)
{
    useKeyFile(RdhKind::Rdh2Ebics);
    const auto signPage = [this](const std::string& flags) {
        page(Family::Ebics, "sign");
        parameters["SecurityMethod"] = "X002/A005";
        parameters["ModeFlags"] = flags;
        parameters["SigHashValue"] = b64(digest(EVP_sha256(), "order data"));
        signAsBank(RdhKind::Rdh2Ebics);
    };

    signPage("");
    // The bank signed another amount than the page shows.
    parameters["SigHashValue"] = b64(digest(EVP_sha256(), "other order data"));
    RunEnd end = run(kPassword);
    ASSERT_FALSE(end.posted);
    EXPECT_EQ(end.page["message"]["text"].asString(),
              "The bank signature is invalid. The operation has been cancelled for security "
              "reasons.");

    signPage("ReturnWrongPassword");
    end = run("wrong.word");
    ASSERT_TRUE(end.posted) << end.page.toStyledString();
    EXPECT_EQ(end.result.at("ReturnCode"), "208");
    EXPECT_EQ(end.result.at("ReturnMessage"), "User entered wrong password.");

    signPage("");
    end = run("wrong.word");
    ASSERT_FALSE(end.posted);
    EXPECT_EQ(
        end.page["message"]["text"].asString().rfind("The PIN you have entered is incorrect.", 0),
        0u)
        << end.page.toStyledString();

    const std::string text = trace();
    for (const std::string& secret : {kPassword, std::string("wrong.word")}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
}

TEST_F(KeyFileHost, APkcs12FileSignsWithTheKeyOfItsCertificate)
{
    ZsTest::Pkcs12KeyFileOptions options;
    options.password = kPassword;
    const ZsTest::Pkcs12KeyFile p12 = ZsTest::writePkcs12KeyFile(dir.path() / "user.p12", options);
    // The deployment's issuer of the bank certificates, machine-wide.
    settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\n" + p12.issuerSettings());
    writeSettings(p12.path.string(), "Pkcs12DiskPath");
    bankKeyPem = writePrivateKeyPem(dir.path() / "bank.pem", *p12.bankSigningKey);

    // The public key as anyone reads it from the file: its certificate's.
    const std::string certificate = opensslOutput(
        {"pkcs12", "-in", p12.path.string(), "-nokeys", "-clcerts", "-passin", "pass:" + kPassword},
        "");
    const std::string publicKey = writeFile(
        dir.path() / "user.pub.pem", opensslOutput({"x509", "-pubkey", "-noout"}, certificate));

    const std::string hash = digest(EVP_sha256(), "order data");
    for (const char* method : {"X002/A005", "X002/A006"}) {
        SCOPED_TRACE(method);
        page(Family::Ebics, "sign");
        parameters["DiskType"] = "pkcs12";
        parameters["SecurityMethod"] = method;
        parameters["ModeFlags"] = "CreateDigitalSignature";
        parameters["SigHashValue"] = b64(hash);
        signAsBank(RdhKind::Rdh2Ebics);
        const RunEnd end = run(kPassword);
        ASSERT_TRUE(end.posted) << end.page.toStyledString();
        ASSERT_EQ(end.result.at("ReturnCode"), "0") << Fields(end.result)["ReturnMessage"];
        const bool pss = std::string(method) == "X002/A006";
        EXPECT_TRUE(NativeServiceTest::opensslVerifies(
            publicKey, pss ? digest(EVP_sha256(), hash) : hash,
            unb64(end.result.at("SignatureValue")), pss, dir.path()));
    }
    EXPECT_EQ(trace().find(kPassword), std::string::npos);
}

TEST_F(KeyFileHost, AFourStorePkcs12FileSignsA006WithItsSignatureKey)
{
    ZsTest::Pkcs12KeyFileOptions options;
    options.password = kPassword;
    options.fourStore = true;
    const ZsTest::Pkcs12KeyFile p12 = ZsTest::writePkcs12KeyFile(dir.path() / "user.key", options);
    settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\n" + p12.issuerSettings());
    // DiskType empty: the RDH-2 kind, whose path setting this is.
    writeSettings(p12.path.string());
    bankKeyPem = writePrivateKeyPem(dir.path() / "bank.pem", *p12.bankSigningKey);

    // The signature key's certificate as openssl finds it by its friendly name.
    const std::string certificates = opensslOutput(
        {"pkcs12", "-in", p12.path.string(), "-nokeys", "-passin", "pass:" + kPassword}, "");
    const std::string certificate = pemAfterFriendlyName(
        certificates, options.issuerName + " DigKeyStore n2 v1 s1", "CERTIFICATE");
    ASSERT_FALSE(certificate.empty()) << certificates;
    const std::string publicKey = writeFile(
        dir.path() / "dig.pub.pem", opensslOutput({"x509", "-pubkey", "-noout"}, certificate));

    const std::string hash = digest(EVP_sha256(), "order data");
    page(Family::Ebics, "sign");
    parameters["DiskType"] = "";
    parameters["SecurityMethod"] = "X002/A006";
    parameters["ModeFlags"] = "CreateDigitalSignature";
    parameters["SigHashValue"] = b64(hash);
    signAsBank(RdhKind::Rdh2Ebics);
    const RunEnd ended = run(kPassword);
    ASSERT_TRUE(ended.posted) << ended.page.toStyledString();
    ASSERT_EQ(ended.result.at("ReturnCode"), "0") << Fields(ended.result)["ReturnMessage"];
    EXPECT_TRUE(NativeServiceTest::opensslVerifies(publicKey, digest(EVP_sha256(), hash),
                                                   unb64(ended.result.at("SignatureValue")), true,
                                                   dir.path()));
    EXPECT_EQ(trace().find(kPassword), std::string::npos);
}
