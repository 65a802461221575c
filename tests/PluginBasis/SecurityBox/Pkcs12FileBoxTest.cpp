// The EBICS key-file box over the security library's single-store PKCS#12
// medium, as the box factory makes it. The issuer comes from the sandbox's
// machine settings, with a key made at test time; files come from the box
// itself and from the openssl program; every signature is checked by OpenSSL
// against the key that `openssl x509 -pubkey` prints of the file's
// certificate.

#include "SecurityBoxTestBase.h"

#include "Common/Exceptions/ActionNotAllowedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Messages/Messages.h"
#include "Core/Tools.h"
#include "SecurityBox/KeyFileMediaFactories.h"
#include "SecurityBox/SoftSecurityBoxFactoryEBICS.h"
#include "support/ExceptionMessage.h"
#include "support/OpensslCli.h"
#include "support/Pkcs12KeyFileMaker.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RsaKeyMaker.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;

namespace ZsTest {
namespace {

// Given to the boxes as the PIN and to the openssl program as "pass:" argument, so both sides open
// the same file.
constexpr const char* kPassword = "secret.word";
// The name and the address are written into the machine settings and expected again, in this
// order, in the issuer of the bank's certificate. The name also begins the friendly names in a
// four-store file.
constexpr const char* kIssuerName = "Zantrel Test CA";
constexpr const char* kIssuerEmail = "ca@example.org";
// Order data with the bytes EBICS leaves out of the hash: CR, LF, Ctrl-Z.
const ByteArray kOrderData{std::string_view("line one\r\nline two\n\x1a")};
const ByteArray kFilteredOrderData{std::string_view("line oneline two")};

struct BioDeleter {
    void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// The BIO reads straight from the string's memory and makes no copy, so the text has to live as
// long as the BIO. Callers keep it in a local variable for that reason.
BioPtr memoryBio(const std::string& text)
{
    return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

ByteArray digest(const EVP_MD* md, const ByteArray& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.get(), data.size(), out, &length, md, nullptr);
    return ByteArray(out, length);
}

// The DER of the key pair as PKCS#1 RSAPrivateKey (i2d_PrivateKey writes an
// RSA key in its own structure), or of the public key alone.
std::string derOf(EVP_PKEY* key, bool publicOnly = false)
{
    // With a null pointer OpenSSL allocates the buffer itself and stores its address here; that is
    // why it is released with OPENSSL_free below.
    unsigned char* out = nullptr;
    const int length = publicOnly ? i2d_PublicKey(key, &out) : i2d_PrivateKey(key, &out);
    EXPECT_GT(length, 0);
    // A failed encoding has been reported by the line above and gives an empty string here; its
    // negative length must not reach the constructor.
    std::string der(reinterpret_cast<const char*>(out), length > 0 ? length : 0);
    OPENSSL_free(out);
    return der;
}

// Reads the bytes unchanged, so two results can be compared to show that a file was not touched. A
// file that cannot be opened gives an empty string.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes boxes over one PKCS#12 path and reads the file back with the openssl program, so that a
// box's result is not judged by the box itself. `path`, `parameters` and the machine settings are
// read each time a box is made; a case changes them before that, and boxes made earlier keep what
// they were given.
class Pkcs12FileBox : public SecurityBoxTestBase {
protected:
    template <class T> using Ptr = SecurityApi::HeapObjectPtr<T>;

    // Every case starts with a usable issuer in the machine settings, since a PKCS#12 box is
    // refused without one.
    Pkcs12FileBox() { writeIssuer(base64Encode(derOf(issuerKey()))); }

    // A borrowed pointer that callers must not free. Cases compare certificates and loaded keys
    // with it, so repeated calls have to give the same pair.
    static EVP_PKEY* issuerKey() { return rsaTestKey(2048).openssl.get(); }

    // Replaces the whole settings file. Without the key its line is left out, whereas an empty
    // text with the key leaves a line without a value; the issuer case needs both.
    void writeIssuer(const std::string& keyText, bool withKey = true) const
    {
        std::string text = "[Software\\Quenor\\Zantrel-Sign]\n";
        if (withKey) {
            text += "Pkcs12IssuerKey=" + keyText + "\n";
        }
        text += "Pkcs12IssuerName=" + std::string(kIssuerName) + "\n";
        text += "Pkcs12IssuerEmail=" + std::string(kIssuerEmail) + "\n";
        settings.writeMachineFile(text);
    }

    // A box for the file as a key-file mode makes it (DiskType "pkcs12").
    Ptr<BaseSecurityBox> box(const std::string& method = "X002/A005")
    {
        return boxAt(path, method);
    }

    Ptr<BaseSecurityBox> boxAt(const std::filesystem::path& file,
                               const std::string& method = "X002/A005")
    {
        // A fresh set for each box, filled from the fixture's list, so that a later change of the
        // list does not reach a box already made.
        Ptr<InputParameters> params = SecurityApi::makeHeapObject<InputParameters>();
        for (const auto& [name, value] : parameters) {
            params->set(name, value);
        }
        const SoftSecurityBoxFactoryEBICS factory;
        return factory.createSecurityBox(
            factory.parseSecurityMethod(method), SignatureKindAuthentication, nullptr,
            file.string(), logger, factory.diskTypeToMediumKind("pkcs12"), false, params, true);
    }

    // The password is set first because opening the medium asks the box for it. An exception of
    // initMedium goes on to the caller.
    Ptr<BaseSecurityBox> opened(const std::string& method = "X002/A005")
    {
        Ptr<BaseSecurityBox> made = box(method);
        made->setPin(ByteArray(std::string_view(kPassword)));
        made->initMedium();
        return made;
    }

    // A new file takes the new password, not the current one, hence setNewPin. The box is dropped
    // afterwards, so a case that opens the file has to read it from disk.
    void create()
    {
        const Ptr<BaseSecurityBox> made = box();
        made->setNewPin(ByteArray(std::string_view(kPassword)));
        made->createMedium();
    }

    // A key and certificate made by `openssl req`, put into a file by
    // `openssl pkcs12 -export` with the options.
    void exportWithOpenssl(const std::vector<std::string>& options)
    {
        const std::string key = (dir.path() / "key.pem").string();
        const std::string certificate = (dir.path() / "cert.pem").string();
        // "-nodes" leaves the key file unencrypted, so that the export below can read it without
        // asking for a password.
        ASSERT_EQ(runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                              "-out", certificate, "-subj", "/CN=Anna Muster", "-days", "30"})
                      .exitCode,
                  0);
        std::vector<std::string> arguments{
            "pkcs12",    "-export", "-inkey",      key,        "-in",
            certificate, "-out",    path.string(), "-passout", std::string("pass:") + kPassword};
        // Appended last, after the fixed arguments. Each call makes a new key and overwrites both
        // PEM files and the PKCS#12 file.
        arguments.insert(arguments.end(), options.begin(), options.end());
        ASSERT_EQ(runOpenssl(arguments).exitCode, 0);
    }

    // The output of `openssl pkcs12` with the options over the file.
    std::string pkcs12Output(const std::vector<std::string>& options) const
    {
        std::vector<std::string> arguments{"pkcs12", "-in", path.string(), "-passin",
                                           std::string("pass:") + kPassword};
        arguments.insert(arguments.end(), options.begin(), options.end());
        // What the file needs for reading is added to each call, so callers name just what they
        // want printed. After a file exported with "-legacy", `readOptions` must hold the same
        // option.
        arguments.insert(arguments.end(), readOptions.begin(), readOptions.end());
        const OpensslRun run = runOpenssl(arguments);
        EXPECT_EQ(run.exitCode, 0);
        return run.output;
    }

    // The key of the user's certificate in the file, through
    // `openssl x509 -pubkey`.
    TestRsaKey certificateKey() const
    {
        // "-nokeys" leaves the private key out, and "-clcerts" leaves out the certificates of the
        // bank side, so the user's certificate is the one that x509 reads from its input.
        const std::string certificate = pkcs12Output({"-nokeys", "-clcerts"});
        const OpensslRun run = runOpenssl({"x509", "-pubkey", "-noout"}, certificate);
        EXPECT_EQ(run.exitCode, 0);
        const BioPtr bio = memoryBio(run.output);
        TestRsaKey key;
        // Fills in the OpenSSL key alone. That is enough for opensslVerify; the publicKey member
        // stays at its default and must not be used from this result.
        key.openssl.reset(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
        EXPECT_NE(key.openssl, nullptr) << run.output;
        return key;
    }

    // Signatures of every EBICS type the file serves, checked with the key.
    void expectSignaturesVerify(BaseSecurityBox& signer, const TestRsaKey& key)
    {
        const ByteArray x002 = signer.signAut(kOrderData, std::nullopt);
        // A 2048-bit key gives 256 bytes. This makes the helper unfit for other key lengths, and
        // the case with 3072 bits does its own check.
        EXPECT_EQ(x002.size(), 256U);
        EXPECT_TRUE(opensslVerify(key, kOrderData, x002, EVP_sha256(), false));
        // X001 uses SHA-1 over the unfiltered data, whatever method the box was made with.
        EXPECT_TRUE(opensslVerify(
            key, kOrderData, signer.signAut(kOrderData, AuthSignatureType(AuthSignatureType::X001)),
            EVP_sha1(), false));
        EXPECT_TRUE(opensslVerify(
            key, kFilteredOrderData,
            signer.signDigitally(kOrderData, DigitalSignatureType(DigitalSignatureType::A005)),
            EVP_sha256(), false));
        // A006: RSASSA-PSS whose message is the filtered hash value.
        const ByteArray filteredHash = digest(EVP_sha256(), kFilteredOrderData);
        EXPECT_TRUE(opensslVerify(
            key, filteredHash,
            signer.signDigitally(kOrderData, DigitalSignatureType(DigitalSignatureType::A006)),
            EVP_sha256(), true));
        // Here the caller supplies the hash value, which is signed as it stands, so it must be the
        // hash of data already filtered. The result verifies like the one above, but is not
        // compared with it, as PSS signatures of one message normally differ by their salt.
        EXPECT_TRUE(
            opensslVerify(key, filteredHash,
                          signer.signHashValueDigitally(
                              filteredHash, DigitalSignatureType(DigitalSignatureType::A006)),
                          EVP_sha256(), true));
    }

    // Counts the password callbacks in the trace since the last newTrace. The search goes on one
    // character after each hit, so two requests in one line count as two.
    size_t pinRequests() const
    {
        const std::string text = trace();
        size_t count = 0;
        for (size_t at = text.find("secapiGetPINCallback"); at != std::string::npos;
             at = text.find("secapiGetPINCallback", at + 1)) {
            ++count;
        }
        return count;
    }

    // Has to stay before `path`: members are initialised in the order of declaration, and the path
    // is built from this directory.
    TempDir dir;
    std::filesystem::path path = dir.path() / "anna.p12";
    // The input parameters of every box the case makes.
    std::vector<std::pair<std::string, std::string>> parameters{
        {"UserName", base64Encode("Anna Muster")}, {"UserEmail", base64Encode("anna@example.org")}};
    // What `openssl pkcs12` needs to read the file (RC2 wants "-legacy").
    std::vector<std::string> readOptions;
};

TEST_F(Pkcs12FileBox, CreatesAFileThatOpensAndSignsEveryType)
{
    // The file does not exist yet; the limits of the password length must be available before it
    // is created.
    const Ptr<BaseSecurityBox> fresh = box();
    EXPECT_EQ(fresh->getMinPinLength(), 6);
    EXPECT_EQ(fresh->getMaxPinLength(), 255);
    fresh->setNewPin(ByteArray(std::string_view(kPassword)));
    fresh->createMedium();
    // The new password is the box's (request 3); the medium keeps none.
    EXPECT_TRUE(traced("SecurityBox::secapiGetPINCallback:sec_verify_pin_: 11")) << trace();
    EXPECT_TRUE(traced("Medium for EBICS initialized successfully."));
    EXPECT_TRUE(fresh->hasUserSignKeyCertificate());
    // Lets the openssl program check the new file with the password; pkcs12Output fails the case
    // when the exit code is not 0.
    pkcs12Output({"-noout"});

    // Separates the traces, so the lines expected below must come from opening the file and cannot
    // be left over from its creation.
    newTrace();
    const Ptr<BaseSecurityBox> box = opened();
    EXPECT_TRUE(traced("Initializing PKCS#12 file for EBICS ('" + path.string() + "')..."));
    EXPECT_TRUE(traced("SecurityBox::secapiGetPINCallback:: 11")) << trace();
    EXPECT_TRUE(traced("Security method supported"));
    expectSignaturesVerify(*box, certificateKey());
    // Looks at the trace of opening and signing; the lengths may appear there, the password may
    // not.
    EXPECT_EQ(trace().find(kPassword), std::string::npos);
}

TEST_F(Pkcs12FileBox, OpensFilesTheOpensslProgramExported)
{
    // The second round uses the older algorithms that openssl writes with "-legacy"; the box must
    // open both without being told which it is.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"-legacy"}}) {
        SCOPED_TRACE(options.empty() ? "default" : options.front());
        exportWithOpenssl(options);
        // Set before certificateKey() is called, which reads the file through the openssl program
        // and needs the option for a legacy file.
        readOptions = options;
        const Ptr<BaseSecurityBox> box = opened("X002/A006");
        EXPECT_EQ(box->getSecurityMethod().toString(), "X002/A006");
        expectSignaturesVerify(*box, certificateKey());
    }
}

TEST_F(Pkcs12FileBox, NewFileTakesTheKeyLengthAndTheUserOfTheParameters)
{
    // Has to be added before create(), which passes the parameters to the box that makes the key.
    // Without it the signatures in the other cases show a key of 2048 bits.
    parameters.emplace_back("NewUserSignKeyBitLength", "3072");
    create();
    const TestRsaKey key = certificateKey();
    EXPECT_EQ(EVP_PKEY_get_bits(key.openssl.get()), 3072);
    const OpensslRun subject =
        runOpenssl({"x509", "-noout", "-subject"}, pkcs12Output({"-nokeys", "-clcerts"}));
    // The parameters are given in Base64, and the certificate must show the decoded texts, with
    // the name before the address.
    EXPECT_NE(subject.output.find("CN = Anna Muster, emailAddress = anna@example.org"),
              std::string::npos)
        << subject.output;

    const Ptr<BaseSecurityBox> box = opened();
    const ByteArray signature = box->signAut(kOrderData, std::nullopt);
    // An RSA signature is as long as the modulus: 3072 / 8 = 384 bytes.
    EXPECT_EQ(signature.size(), 384U);
    EXPECT_TRUE(opensslVerify(key, kOrderData, signature, EVP_sha256(), false));
}

// The medium asks for the old password (request 0) and the new one
// (request 3); the box answers both from what the mode gave it.
TEST_F(Pkcs12FileBox, ChangesThePasswordToTheNewOneOfTheBox)
{
    create();
    const Ptr<BaseSecurityBox> changing = opened();
    ASSERT_TRUE(changing->isPinChangeSupported());
    // The box now holds both passwords, the old one from opened() and this new one. The change
    // needs both at once.
    changing->setNewPin(ByteArray(std::string_view("other.word")));
    changing->changePin();

    const Ptr<BaseSecurityBox> old = box();
    old->setPin(ByteArray(std::string_view(kPassword)));
    // The file itself must have changed: a new box with the old password fails, and the one below
    // opens with the new password.
    EXPECT_THROW(old->initMedium(), SecurityApi::VerificationException);
    const Ptr<BaseSecurityBox> changed = box();
    changed->setPin(ByteArray(std::string_view("other.word")));
    changed->initMedium();
    EXPECT_EQ(trace().find("other.word"), std::string::npos);
}

TEST_F(Pkcs12FileBox, WritesAfterAPasswordChangeInTheSameBoxKeepTheNewPassword)
{
    create();
    const Ptr<BaseSecurityBox> changing = opened();
    changing->setNewPin(ByteArray(std::string_view("other.word")));
    changing->changePin();
    // Adding the account writes the file again. The box must now answer with the new password; if
    // it still gave the old one, this write would undo the change.
    changing->addBankAccount("280", "12345678", "https://bank.example/ebics");

    // Asks the openssl program instead of a box, so the answer depends on the file alone. Testing
    // both passwords shows that the old one no longer opens it.
    const auto opensWith = [&](const std::string& password) {
        return runOpenssl({"pkcs12", "-in", path.string(), "-passin", "pass:" + password, "-noout"})
                   .exitCode == 0;
    };
    EXPECT_TRUE(opensWith("other.word"));
    EXPECT_FALSE(opensWith(kPassword));
    EXPECT_EQ(trace().find("other.word"), std::string::npos);
}

// What the medium refuses reaches the mode unchanged and leaves the file
// as it was.
TEST_F(Pkcs12FileBox, RefusalsOfTheMediumPassThroughAndKeepTheFile)
{
    create();
    const std::string before = readText(path);
    const Ptr<BaseSecurityBox> box = opened();
    // The wording is compared exactly, because the box must hand on the medium's exception and not
    // wrap it in one of its own.
    EXPECT_EQ(exactMessageOf<SecurityApi::ActionNotAllowedException>(
                  [&] { box->generateUserDigSignKey(); }),
              "PKCS12File does not support KeyGenerator.");
    EXPECT_EQ(readText(path), before);

    // A certificate needs a user name or an e-mail address.
    parameters.clear();
    const std::filesystem::path nameless = dir.path() / "nameless.p12";
    const Ptr<BaseSecurityBox> fresh = boxAt(nameless);
    fresh->setNewPin(ByteArray(std::string_view(kPassword)));
    EXPECT_EQ(
        messageOf<SecurityApi::ParameterException>([&] { fresh->createMedium(); }),
        SecurityApi::formatMessage(SecurityApi::MessageId::MissingParametersCertificateGeneration));
    // The refusal must come before anything is written, so no empty or half-made file may remain.
    EXPECT_FALSE(std::filesystem::exists(nameless));

    // DiskType "pkcs12" means a PKCS#12 file, whatever the file is.
    RdhKeyFileOptions options;
    options.kind = RdhKind::Rdh2Ebics;
    options.password = kPassword;
    const std::filesystem::path rdh2 = writeRdhKeyFile(dir.path() / "ebics.key", options).path;
    const std::string rdh2Bytes = readText(rdh2);
    // The parameters are empty from here on. That does no harm, since a user name is needed for
    // making a certificate and not for opening a file.
    const Ptr<BaseSecurityBox> other = boxAt(rdh2);
    other->setPin(ByteArray(std::string_view(kPassword)));
    EXPECT_THROW(other->initMedium(), SecurityApi::SecurityFileException);
    // The refused file keeps its bytes: it is still an intact RDH-2 file that a box of the right
    // kind could open.
    EXPECT_EQ(readText(rdh2), rdh2Bytes);

    // OpenSSL's reason for that refusal stays with the thread; the next
    // file is not refused for it.
    EXPECT_TRUE(opened()->hasUserSignKeyCertificate());
}

TEST_F(Pkcs12FileBox, WrongPasswordGivesMacInvalidWithUnknownTries)
{
    create();
    const std::string before = readText(path);
    const Ptr<BaseSecurityBox> wrong = box();
    wrong->setPin(ByteArray(std::string_view("wrong.word")));
    // Starts at a value other than the expected 255, so the check below also shows that the
    // exception was caught and asked for its count.
    int32_t tries = 0;
    EXPECT_EQ(
        messageOf<SecurityApi::VerificationException>(
            [&] { wrong->initMedium(); },
            [&](const SecurityApi::VerificationException& e) { tries = e.getRemainingTries(); }),
        SecurityApi::formatMessage(SecurityApi::MessageId::DiskMacInvalid));
    EXPECT_EQ(tries, 255);
    EXPECT_EQ(readText(path), before);

    // The mode's retry, on the same thread, opens with the right password.
    const Ptr<BaseSecurityBox> retried = box();
    retried->setPin(ByteArray(std::string_view(kPassword)));
    // OpenSSL keeps its errors per thread, so what the wrong password left behind must not spoil
    // this attempt.
    retried->initMedium();
    EXPECT_TRUE(retried->hasUserSignKeyCertificate());
}

// Every write asks for the password again and makes the bank's certificate
// with the issuer of the machine settings.
TEST_F(Pkcs12FileBox, BankKeysAreCertificatesOfTheConfiguredIssuer)
{
    create();
    newTrace();
    const Ptr<BaseSecurityBox> box = opened();
    // Opening asks for the password as well. The count is taken here, so that the comparison after
    // the write sees additional requests alone.
    const size_t requestsToOpen = pinRequests();
    const SecurityApi::RsaPublicKey& bankKey = rsaTestKey(2048).publicKey;
    // Passes one bank key and leaves the second modulus and exponent empty. The one given comes
    // back as the bank's signing key when the file is reopened below.
    box->writeBankAccount(0, "280", "12345678", "USER1", "bank.example", "SYS1",
                          bankKey.getModulus(), bankKey.getExponent(), 1, 1, ByteArray(),
                          ByteArray(), 0, 0, "S", "V");
    EXPECT_GT(pinRequests(), requestsToOpen);

    // "-cacerts" prints the certificates that do not belong to the user's private key; the bank's
    // is among them, and the read below takes the first.
    const std::string certificates = pkcs12Output({"-nokeys", "-cacerts"});
    const BioPtr bio = memoryBio(certificates);
    const std::unique_ptr<X509, decltype(&X509_free)> bank(
        PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
    ASSERT_NE(bank, nullptr) << certificates;
    // Checks the signature on the certificate with the issuer's key; the names are compared
    // separately below, since X509_verify does not look at them.
    EXPECT_EQ(X509_verify(bank.get(), issuerKey()), 1);
    const OpensslRun issuer = runOpenssl({"x509", "-noout", "-issuer"}, certificates);
    EXPECT_NE(issuer.output.find("CN = Zantrel Test CA, emailAddress = ca@example.org"),
              std::string::npos)
        << issuer.output;

    // A new box has to find the key in the file, which shows that the write reached the disk and
    // not just the state of the first box.
    const Ptr<BaseSecurityBox> reopened = opened();
    reopened->selectBankAccount("280", "12345678", "USER1");
    EXPECT_EQ(reopened->getBankSignKey().getModulus(), bankKey.getModulus());
}

// A file of one bank access as a key-file mode meets it: the bank's
// signature is checked with the bank key of the file, the user's signature
// with the user's key.
TEST_F(Pkcs12FileBox, ChecksTheBankSignatureAndSignsOnAFileOfOneBankAccess)
{
    const Pkcs12KeyFile file = writePkcs12KeyFile(path);
    // The file was made with its own issuer. The settings of the constructor are replaced by that
    // issuer's before the box is made.
    settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\n" + file.issuerSettings());
    const Ptr<BaseSecurityBox> box = opened();
    box->selectBankAccount("280", "12345678", "USER1");
    EXPECT_EQ(box->getBankSignKey().getModulus(), file.bankSigningKey->publicKey.getModulus());

    const ByteArray pageData{std::string_view("Amount=100.00")};
    // The bank's signature is made outside the box with the pair that belongs to the bank key in
    // the file, over the same bytes and with SHA-256.
    EXPECT_TRUE(box->verifySignature(
        pageData, opensslSign(*file.bankSigningKey, pageData, EVP_sha256(), false), false));
    // A correct signature of the wrong key: the user's pair must not pass for the bank's. The
    // refusal comes as an exception, not as a false result.
    EXPECT_THROW(box->verifySignature(
                     pageData, opensslSign(*file.userKey, pageData, EVP_sha256(), false), false),
                 SecurityApi::BaseException);
    expectSignaturesVerify(*box, *file.userKey);
}

// An issuer key setting that holds no RSA key pair stops every PKCS#12 box
// before its file is read, written or its password asked for.
TEST_F(Pkcs12FileBox, IssuerKeySettingWithoutAKeyGivesMessage383BeforeAnyFileIsTouched)
{
    // Made while the constructor's good issuer is still in the settings; afterwards the file
    // serves as the one that must stay untouched.
    create();
    const std::string before = readText(path);
    const std::filesystem::path fresh = dir.path() / "fresh.p12";
    struct Case {
        const char* what;
        std::string text;
        bool withKey;
        // A key the user's own settings name does not count.
        bool keyInUserFile = false;
    };
    const Case cases[] = {
        {"missing", "", false},
        {"empty", "", true},
        {"not Base64 of DER", "this is no key", true},
        {"public key only", base64Encode(derOf(issuerKey(), true)), true},
        {"cut short", base64Encode(derOf(issuerKey()).substr(0, 600)), true},
        {"only in the user's settings", "", false, true},
    };
    // The character 1 stands in for the variable part, so that the text can be split around it. A
    // text "A [x] B" would give the prefix "A [" and the suffix "] B", whatever the language of
    // the message.
    const std::string expectedStart = SecurityApi::formatMessage(
        SecurityApi::MessageId::ErrorProcessingPkcs12SecurityFile, "\x01");
    const std::string prefix = expectedStart.substr(0, expectedStart.find('\x01'));
    const std::string suffix = expectedStart.substr(expectedStart.find('\x01') + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeIssuer(c.text, c.withKey);
        if (c.keyInUserFile) {
            // The user's settings file is not removed after this round. It stays without effect on
            // the others because this case is the last of the list; one added behind it would find
            // the key there.
            std::filesystem::create_directories(settings.userFile().parent_path());
            std::ofstream(settings.userFile(), std::ios::binary)
                << "[Software\\Quenor\\Zantrel-Sign]\nPkcs12IssuerKey="
                << base64Encode(derOf(issuerKey())) << "\n";
            ASSERT_TRUE(std::filesystem::exists(settings.userFile()));
        }
        newTrace();
        // Opening takes the existing file and creating takes a path that does not exist, so the
        // checks after the loop cover both an altered file and a new one.
        for (const bool creating : {false, true}) {
            const Ptr<BaseSecurityBox> refused = boxAt(creating ? fresh : path);
            // Both passwords are set, so neither call can fail for want of one, and the issuer
            // remains as the reason.
            refused->setPin(ByteArray(std::string_view(kPassword)));
            refused->setNewPin(ByteArray(std::string_view(kPassword)));
            const std::string message = messageOf<SecurityApi::SecurityFileException>(
                [&] { creating ? refused->createMedium() : refused->initMedium(); });
            // The line, the source and OpenSSL's reason, joined by colons.
            ASSERT_EQ(message.rfind(prefix, 0), 0U) << message;
            // The inserted part begins with the digits of a line number. If it starts with "123:",
            // source is prefix.size() + 3, the place of the colon before the file name. The number
            // itself is not compared, so edits in that file do not break the case.
            const size_t source = message.find_first_not_of("0123456789", prefix.size());
            EXPECT_GT(source, prefix.size()) << message;
            EXPECT_EQ(message.find(":PluginBasis/SecurityBox/KeyFileMediaFactories:error:"), source)
                << message;
            EXPECT_EQ(message.substr(message.size() - suffix.size()), suffix) << message;
        }
        // Covers both rounds above, as the trace was renewed before them: the issuer is checked
        // before the box is asked for a password.
        EXPECT_EQ(pinRequests(), 0U);
        EXPECT_EQ(readText(path), before);
        EXPECT_FALSE(std::filesystem::exists(fresh));
    }
}

TEST_F(Pkcs12FileBox, LoadsTheIssuerKeyOfItsBase64Text)
{
    const Ptr<SecurityApi::Pkcs12RsaPrivateKey> key =
        loadIssuerKey(base64Encode(derOf(issuerKey())));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->modulusBits(), 2048U);
    // Compares the public parts of the two keys; 1 means equal, while 0 and negative values mean
    // different or not comparable.
    EXPECT_EQ(EVP_PKEY_eq(key->get(), issuerKey()), 1);
}

} // namespace
} // namespace ZsTest

namespace ZsTest {
namespace {

// The key of the certificate that `openssl pkcs12` prints under the
// friendly name, through `openssl x509 -pubkey`.
TestRsaKey certificateKeyNamed(const std::string& certificates, const std::string& friendlyName)
{
    // The line break belongs to the search text: without it a name would also match a longer one
    // that begins the same way.
    const size_t named = certificates.find("friendlyName: " + friendlyName + "\n");
    EXPECT_NE(named, std::string::npos) << certificates;
    // The openssl program prints a certificate's attributes above it, so the first certificate
    // after the friendly name is the one that bears it.
    const size_t begin = certificates.find("-----BEGIN CERTIFICATE-----", named);
    const std::string endMark = "-----END CERTIFICATE-----";
    const size_t end = certificates.find(endMark, begin);
    // The length runs to the end of the closing mark of 25 characters: with begin 1000 and end
    // 2200 it is 2200 + 25 - 1000 = 1225.
    const OpensslRun run = runOpenssl({"x509", "-pubkey", "-noout"},
                                      certificates.substr(begin, end + endMark.size() - begin));
    EXPECT_EQ(run.exitCode, 0);
    const BioPtr bio = memoryBio(run.output);
    TestRsaKey key;
    key.openssl.reset(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    EXPECT_NE(key.openssl, nullptr) << run.output;
    return key;
}

TEST_F(Pkcs12FileBox, FourStoreFileIsCreatedOnRequestOpensAndSignsWithBothKeys)
{
    // This mode flag makes createMedium choose the four-store format for the new file. It is set
    // before make() runs, which reads the parameters when called.
    parameters.emplace_back("ModeFlags", "RequireUserSignKeyCertificate");
    // DiskType empty: the RDH-2 medium kind, which reaches the four-store file.
    const auto make = [this] {
        // Built here and not with boxAt(), which is tied to the disk type "pkcs12" and so to the
        // single-store file.
        Ptr<InputParameters> params = SecurityApi::makeHeapObject<InputParameters>();
        for (const auto& [name, value] : parameters) {
            params->set(name, value);
        }
        const SoftSecurityBoxFactoryEBICS factory;
        return factory.createSecurityBox(
            factory.parseSecurityMethod("X002/A006"), SignatureKindAuthentication, nullptr,
            path.string(), logger, factory.diskTypeToMediumKind(""), false, params, true);
    };
    const Ptr<BaseSecurityBox> fresh = make();
    fresh->setNewPin(ByteArray(std::string_view(kPassword)));
    fresh->createMedium();
    EXPECT_TRUE(
        traced("DiskFile ('" + path.string() + "') will be created in format : Pkcs12File2"))
        << trace();
    // Read once after creation; both certificates are later found in this text by their friendly
    // names.
    const std::string certificates = pkcs12Output({"-nokeys"});
    const std::string issuer = kIssuerName;

    newTrace();
    const Ptr<BaseSecurityBox> box = make();
    box->setPin(ByteArray(std::string_view(kPassword)));
    box->initMedium();
    // With an empty disk type the file is first tested for the RDH-2 format. This answer leads on
    // to the four-store medium.
    EXPECT_TRUE(traced("DiskFile ('" + path.string() + "') looks like Rdh2Disk: no"));
    EXPECT_TRUE(traced("PKCS12FILE2 disk for EBICS initialized successfully.")) << trace();

    // The friendly name consists of the configured issuer name, the store and the key's numbers,
    // so another issuer name would change what is searched for.
    const TestRsaKey authKey = certificateKeyNamed(certificates, issuer + " AuthKeyStore n2 v1 s0");
    const TestRsaKey digKey = certificateKeyNamed(certificates, issuer + " DigKeyStore n2 v1 s0");
    EXPECT_TRUE(opensslVerify(authKey, kOrderData, box->signAut(kOrderData, std::nullopt),
                              EVP_sha256(), false));
    const ByteArray filteredHash = digest(EVP_sha256(), kFilteredOrderData);
    const ByteArray a006 =
        box->signDigitally(kOrderData, DigitalSignatureType(DigitalSignatureType::A006));
    EXPECT_TRUE(opensslVerify(digKey, filteredHash, a006, EVP_sha256(), true));
    // The counter-check: the order signature must not verify with the authentication key, or the
    // stores could hold one key twice without notice.
    EXPECT_FALSE(opensslVerify(authKey, filteredHash, a006, EVP_sha256(), true));
    EXPECT_EQ(trace().find(kPassword), std::string::npos);
}

TEST_F(Pkcs12FileBox, AnAccountAddedToANewFileIsSelectedWithItsRecordNumber)
{
    // The file keeps only country code, bank code and user id of an entry;
    // the letter-init names the added entry by its record number next.
    const struct {
        const char* name;
        const char* diskType;
        const char* flags;
    } cases[] = {{"single store", "pkcs12", ""},
                 {"four stores", "", "RequireUserSignKeyCertificate"}};
    // Both formats run through the same steps with a file of their own, named after the case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<InputParameters> params = SecurityApi::makeHeapObject<InputParameters>();
        for (const auto& [name, value] : parameters) {
            params->set(name, value);
        }
        params->set("ModeFlags", c.flags);
        const SoftSecurityBoxFactoryEBICS factory;
        const std::filesystem::path file = dir.path() / (std::string(c.name) + ".key");
        const Ptr<BaseSecurityBox> fresh = factory.createSecurityBox(
            factory.parseSecurityMethod("X002/A006"), SignatureKindAuthentication, nullptr,
            file.string(), logger, factory.diskTypeToMediumKind(c.diskType), false, params, true);
        fresh->setNewPin(ByteArray(std::string_view(kPassword)));
        fresh->createMedium();

        fresh->addBankAccount("280", "12345678", "https://bank.example/ebics");
        // The record numbers start at 1, and the account just added is the selected one at once,
        // without a call of selectBankAccount.
        EXPECT_EQ(fresh->getBankAccount().getBankReference(), 1);
        fresh->addBankAccount("280", "87654321", "https://other.example/ebics");
        EXPECT_EQ(fresh->getBankAccount().getBankReference(), 2);
        // Changes the entry selected last, which is the second one; the search below finds it
        // under the new user id.
        fresh->setUserId("USER2");
        const std::vector<SecurityApi::BankingAccount> found =
            fresh->getBankAccounts("280", "87654321", "USER2", "", "");
        ASSERT_EQ(found.size(), 1U);
        // The search must return the same number as the box gave when it added the account, so the
        // entry can be named by it later.
        EXPECT_EQ(found[0].getBankReference(), 2);
    }
}

} // namespace
} // namespace ZsTest
