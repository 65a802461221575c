/*
 * Checks that a bank's key is taken from a certificate only if this is the configured root itself
 * or was issued directly by it, and is valid now. The root travels as Base64 through a sandboxed
 * settings file, the certificate as Base64 through an input parameter, and the processor returns
 * the RSA key or throws. The openssl command line gives a second opinion: its error text has to be
 * the end of the exception's message. A root must be set before a certificate is checked, which
 * the fixture's constructor does for each test.
 */
#include "Signing/CertificateVerifyProcessor.h"

#include "Common/Exceptions/SimpleException.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Core/Tools.h"
#include "platform/ChildProcess.h"
#include "support/CertificateMaker.h"
#include "support/ExceptionMessage.h"
#include "support/OpensslKeyMaker.h"
#include "support/RsaKeyMaker.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fstream>
#include <functional>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// In seconds, as the validity terms of the test certificates count from now.
constexpr long kDay = 24L * 3600;
const ZsTest::NameEntries kRootName = {{NID_countryName, "DE"}, {NID_commonName, "Test Root"}};
const ZsTest::NameEntries kBankName = {{NID_countryName, "DE"}, {NID_commonName, "12030000"}};
const ZsTest::NameEntries kIntermediateName = {{NID_commonName, "Test Intermediate"}};
// The text of openssl's first error follows directly after this prefix.
const std::string kValidationFailed =
    "Validation failed for certificate in 'BankSignKeyCertificate': ";

// Terms for a certificate that may issue others, as a root has to.
ZsTest::CertificateTerms authority()
{
    ZsTest::CertificateTerms terms;
    terms.authority = true;
    return terms;
}

// Goes through an X509 object, so it needs DER that OpenSSL can parse.
std::string toPem(const ByteArray& der)
{
    // d2i_X509 moves the pointer it is given past the bytes it has read, so it gets a copy.
    const unsigned char* cursor = der.get();
    X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The data still belongs to the BIO and is gone after BIO_free, so it is copied first.
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    X509_free(certificate);
    return pem;
}

// What "openssl verify" says with the root as the only anchor and the only
// untrusted certificate: "" when it accepts, else its text for the first
// error.
std::string opensslVerdict(const ByteArray& root, const ByteArray& certificate)
{
    ZsTest::TempDir folder;
    const std::string rootFile = (folder.path() / "root.pem").string();
    const std::string certificateFile = (folder.path() / "certificate.pem").string();
    // Each stream is a temporary that is closed at the end of its statement, so both files are
    // complete before openssl starts.
    std::ofstream(rootFile) << toPem(root);
    std::ofstream(certificateFile) << toPem(certificate);
    const std::string errorFile = (folder.path() / "errors.txt").string();
    Platform::ChildProcess program({Platform::findExecutable("openssl"), "verify", "-CAfile",
                                    rootFile, "-untrusted", rootFile, certificateFile},
                                   Platform::ChildProcess::Options{errorFile});
    program.closeInput();
    // Waits without a time limit; the exit status decides, and the error text is read only after
    // the program has ended.
    const Platform::ExitStatus status =
        program.wait(Platform::ChildProcess::Clock::time_point::max());
    if (status.isExitCode(0)) {
        return "";
    }
    // "error 10 at 0 depth lookup: certificate has expired"
    const std::string errors = ZsTest::readTestFile(errorFile);
    // In the example above the marker is found before "certificate has expired", and its 8
    // characters are skipped. find stops at the first match, so later errors in the output play no
    // part.
    const std::string marker = "lookup: ";
    const size_t at = errors.find(marker);
    if (at == std::string::npos) {
        // Output without the marker, such as a complaint about the call itself, is returned whole,
        // so that it shows up in the failed comparison.
        return errors;
    }
    // If the text has no line break after the marker, end is npos; the count is then larger than
    // the rest and substr stops at the end of the text.
    const size_t end = errors.find('\n', at);
    return errors.substr(at + marker.size(), end - at - marker.size());
}

// Gives each test a self-signed root that is already configured, and a bank key for the
// certificates to be checked.
class CertificateVerifyProcessorTest : public ::testing::Test {
protected:
    CertificateVerifyProcessorTest()
        : rootKey_(ZsTest::rsaTestKey(2048)), bankKey_(ZsTest::rsaTestKey(1024)),
          root_(ZsTest::makeCertificate(rootKey_.openssl.get(), kRootName, rootKey_.openssl.get(),
                                        kRootName, authority()))
    {
        setRoot(root_);
    }

    // Tests call this again to change the root and rely on the new file taking the place of the
    // old one.
    void setRoot(const ByteArray& root)
    {
        sandbox_.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\nBankRootCertificate=" +
                                  Tools::byteArrayToBase64(root) + "\n");
    }

    // Takes the parameter as it stands, so that tests can also pass text that is empty or not a
    // certificate.
    SecurityApi::RsaPublicKey check(const std::string& parameter)
    {
        const auto parameters = makeHeapObject<InputParameters>();
        parameters->set("BankSignKeyCertificate", parameter);
        return CertificateVerifyProcessor::getPubKeyFromCheckedCertificate(nullptr, parameters);
    }
    SecurityApi::RsaPublicKey check(const ByteArray& certificate)
    {
        return check(Tools::byteArrayToBase64(certificate));
    }

    // Signed with the first root's key, whichever root is configured at the time.
    ByteArray bankCertificate(const ZsTest::CertificateTerms& terms = {})
    {
        return ZsTest::makeCertificate(bankKey_.openssl.get(), kBankName, rootKey_.openssl.get(),
                                       kRootName, terms);
    }

    // The order matters: members are built from top to bottom, and root_ is made from rootKey_.
    // The sandbox exists before the constructor's body writes to it.
    ZsTest::SettingsSandbox sandbox_;
    const ZsTest::TestRsaKey& rootKey_;
    const ZsTest::TestRsaKey& bankKey_;
    ByteArray root_;
};

TEST_F(CertificateVerifyProcessorTest, AcceptsOnlyCertificatesIssuedDirectlyByTheRootAndValidNow)
{
    // Valid from 30 days ago until yesterday; the next one is valid from tomorrow. A whole day of
    // distance keeps the results clear of small clock differences.
    ZsTest::CertificateTerms expired;
    expired.notBeforeSeconds = -30 * kDay;
    expired.notAfterSeconds = -kDay;
    ZsTest::CertificateTerms notYetValid;
    notYetValid.notBeforeSeconds = kDay;
    notYetValid.notAfterSeconds = 30 * kDay;
    // Signs two of the cases. Under its own name the issuer cannot be found, as nobody supplies
    // the intermediate certificate. Under the root's name the issuer is found, but the signature
    // does not fit the root's key.
    const ZsTest::EvpPkeyPtr intermediateKey = ZsTest::makeOpensslRsaKey(1024);

    const struct {
        const char* name;
        ByteArray certificate;
        const ZsTest::TestRsaKey* key; // the key it yields; null: refused
        std::string reason;
    } cases[] = {
        {"issued by the root", bankCertificate(), &bankKey_, ""},
        {"the root itself", root_, &rootKey_, ""},
        {"expired", bankCertificate(expired), nullptr, "certificate has expired"},
        {"not yet valid", bankCertificate(notYetValid), nullptr, "certificate is not yet valid"},
        {"self-signed", ZsTest::makeSelfSignedCertificate(bankKey_.openssl.get(), kBankName),
         nullptr, "self-signed certificate"},
        {"issued by an intermediate of the root",
         ZsTest::makeCertificate(bankKey_.openssl.get(), kBankName, intermediateKey.get(),
                                 kIntermediateName),
         nullptr, "unable to get local issuer certificate"},
        {"claims the root as issuer but signed by another key",
         ZsTest::makeCertificate(bankKey_.openssl.get(), kBankName, intermediateKey.get(),
                                 kRootName),
         nullptr, "certificate signature failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Pins the expected reason to what openssl says, before the processor's message is held
        // against the same text.
        EXPECT_EQ(opensslVerdict(root_, c.certificate), c.reason);
        if (c.key != nullptr) {
            const SecurityApi::RsaPublicKey key = check(c.certificate);
            // Modulus and exponent together make up the key, so a key from the wrong certificate
            // would show here.
            EXPECT_EQ(key.getModulus(), c.key->publicKey.getModulus());
            EXPECT_EQ(key.getExponent(), c.key->publicKey.getExponent());
        } else {
            EXPECT_EQ(ZsTest::exactMessageOf<InvalidInputParameterFormatException>(
                          [&] { check(c.certificate); }),
                      kValidationFailed + c.reason);
        }
    }
}

// The message tells which step refused: parsing comes first, then the kind of key. None of the
// cases may end in the "Validation failed" text of the path check.
TEST_F(CertificateVerifyProcessorTest, RefusesWhatIsNoRsaCertificateBeforeAnyPathCheck)
{
    const ZsTest::EvpPkeyPtr ecKey = ZsTest::makeEcTestKey();
    const ByteArray ecCertificate =
        ZsTest::makeCertificate(ecKey.get(), kBankName, rootKey_.openssl.get(), kRootName);
    const std::string notParsed =
        "Certificate in 'BankSignKeyCertificate' cannot be parsed as X.509 certificate.";
    // In the cut case the outer DER length promises more than the 100 bytes that are left.
    const struct {
        const char* name;
        std::string parameter;
        std::string message;
    } cases[] = {
        {"absent", "", notParsed},
        {"not DER", Tools::byteArrayToBase64(ByteArray(std::string("no certificate"))), notParsed},
        {"cut short", Tools::byteArrayToBase64(bankCertificate().subArray(0, 100)), notParsed},
        {"EC key", Tools::byteArrayToBase64(ecCertificate),
         "Certificate in 'BankSignKeyCertificate'  has no RsaPublicKey."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = ZsTest::exactMessageOf<InvalidInputParameterFormatException>(
            [&] { check(c.parameter); });
        EXPECT_EQ(message, c.message);
    }
    // The EC certificate is trusted by the path check all the same: only its
    // key kind refuses it.
    EXPECT_EQ(opensslVerdict(root_, ecCertificate), "");
}

TEST_F(CertificateVerifyProcessorTest, AcceptsBase64WithLineBreaksAndBlanks)
{
    std::string text = Tools::byteArrayToBase64(bankCertificate());
    // The step is 64 characters plus the 2 of the line break before: the breaks go in at 64, 130,
    // 196 and so on, which leaves lines of 64 characters.
    for (size_t at = 64; at < text.size(); at += 66) {
        text.insert(at, "\r\n");
    }
    // Comes after the loop, so the blanks do not shift the positions of the breaks.
    text.insert(0, "  ");
    EXPECT_EQ(check(text).getModulus(), bankKey_.publicKey.getModulus());
}

// The settings section exists but has no root in it. This is a fault of the setup and not of the
// parameter, hence the other exception type.
TEST_F(CertificateVerifyProcessorTest, WithoutARootCertificateNothingIsTrusted)
{
    sandbox_.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\n");
    const std::string message =
        ZsTest::exactMessageOf<SecurityApi::SimpleException>([&] { check(bankCertificate()); });
    EXPECT_NE(message.find("root certificate"), std::string::npos) << message;
}

TEST_F(CertificateVerifyProcessorTest, ASecondRootCertificateDoesNotTrustTheFirstRootsCertificates)
{
    const ZsTest::EvpPkeyPtr otherKey = ZsTest::makeOpensslRsaKey(1024);
    // Has the same name as the first root but another key, so a comparison of the issuer's name
    // alone would accept the bank's certificate.
    const ByteArray other =
        ZsTest::makeCertificate(otherKey.get(), kRootName, otherKey.get(), kRootName, authority());
    setRoot(other);
    const ByteArray certificate = bankCertificate();
    EXPECT_EQ(
        ZsTest::exactMessageOf<InvalidInputParameterFormatException>([&] { check(certificate); }),
        kValidationFailed + opensslVerdict(other, certificate));
}

} // namespace
