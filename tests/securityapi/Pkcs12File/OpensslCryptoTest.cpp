/*
 * Exercises the OpenSSL helpers: start-up, turning queued errors into exceptions, and the owning
 * holders for certificates, certificate stacks and memory BIOs. OpenSSL's error queue is the state
 * these cases share, so a case that depends on it empties it first or checks that nothing was left
 * behind. The holder cases let the source object go out of scope before using the holder, which
 * shows that the holder owns what it needs.
 */
#include "Pkcs12File/OpensslCrypto.h"

#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Pkcs12File/OpensslBioPtr.h"
#include "Pkcs12File/OpensslX509Ptr.h"
#include "Pkcs12File/OpensslX509StackPtr.h"
#include "support/CertificateMaker.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <string>

using SecurityApi::ByteArray;
using SecurityApi::ErrorSource;
using SecurityApi::MessageId;
using SecurityApi::OpensslCrypto;

namespace {

// The three sources spell a path with slashes, with backslashes and without a directory; in each
// case only the last component may appear in the message.
const ErrorSource kCaller{"../securityapi/source/Pkcs12File/Pkcs12File"};
const ErrorSource kWindowsCaller{"..\\securityapi\\source\\Pkcs12File\\Pkcs12File2"};
const ErrorSource kBareCaller{"Pkcs12File"};

// Queues an X509 library error, which must be raised before the PEM one so that it is the oldest
// entry and thus the one checkError reports.
void queueError()
{
    ERR_raise(ERR_LIB_X509, X509_R_CERT_ALREADY_IN_HASH_TABLE);
}

TEST(OpensslCrypto, InitIsRepeatableAndSetsTheFlag)
{
    // The second call must neither fail nor leave an error on the queue.
    OpensslCrypto::init();
    OpensslCrypto::init();
    EXPECT_TRUE(OpensslCrypto::isInitialised());
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(OpensslCrypto, CheckErrorRaisesTheFirstQueuedErrorWithFileNameAndLine)
{
    // Errors left by earlier code in this thread would make the next check throw, since checkError
    // reacts to whatever is queued.
    OpensslCrypto::clearErrors();
    EXPECT_NO_THROW(OpensslCrypto::checkError(MessageId::InternalErrorOpenSSLCall, kCaller));

    const struct {
        const ErrorSource* source;
        const char* fileName;
    } cases[] = {
        {&kCaller, "Pkcs12File"}, {&kWindowsCaller, "Pkcs12File2"}, {&kBareCaller, "Pkcs12File"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        queueError();
        ERR_raise(ERR_LIB_PEM, PEM_R_NO_START_LINE);
        // ERR_peek_error returns the oldest entry without removing it, so checkError still finds
        // it on the queue.
        const unsigned long first = ERR_peek_error();
        char text[256];
        ERR_error_string_n(first, text, sizeof text);
        int line = 0;
        const std::string message = ZsTest::exactMessageOf<SecurityApi::SecurityFileException>([&] {
            // The expected line is that of the checkError call directly below, so the two
            // statements must stay on neighbouring lines.
            line = __LINE__ + 1;
            OpensslCrypto::checkError(MessageId::InternalErrorOpenSSLCall, *c.source);
        });
        // The expected part is the OpenSSL text, then ": ", the bare file name, ":" and the line
        // of the call.
        EXPECT_NE(message.find(std::string(text) + ": " + c.fileName + ":" + std::to_string(line)),
                  std::string::npos)
            << message;
        // Only the first error is taken; the rest stays queued.
        EXPECT_NE(ERR_peek_error(), 0u);
        // Drops the PEM error, which would otherwise be the oldest entry in the next round.
        OpensslCrypto::clearErrors();
    }
}

TEST(OpensslCrypto, ErrorTextOfAnEmptyQueue)
{
    OpensslCrypto::clearErrors();
    EXPECT_EQ(OpensslCrypto::getErrorText(), "no error (0)");
}

TEST(OpensslX509Ptr, ReadsTheRsaKeyOfACertificateAndRefusesOtherBytes)
{
    const ZsTest::TestRsaKey& key = ZsTest::rsaTestKey(1024);
    const ZsTest::NameEntries name = {{NID_commonName, "x"}};
    const SecurityApi::OpensslX509Ptr rsa(
        ZsTest::makeSelfSignedCertificate(key.openssl.get(), name));
    ASSERT_TRUE(rsa.hasRsaPublicKey());
    const auto publicKey = rsa.getRsaPublicKey();
    EXPECT_EQ(publicKey->getModulus(), key.publicKey.getModulus());
    EXPECT_EQ(publicKey->getExponent(), ByteArray::fromHex("010001"));

    // The EC certificate is signed with the RSA key, so its signature is RSA while its own public
    // key is not; the holder has to go by the latter.
    const ZsTest::EvpPkeyPtr ecKey = ZsTest::makeEcTestKey();
    const SecurityApi::OpensslX509Ptr ec(
        ZsTest::makeCertificate(ecKey.get(), name, key.openssl.get(), name));
    EXPECT_FALSE(ec.hasRsaPublicKey());
    // For a key of another kind the holder returns an object that reports itself as null, not a
    // null pointer, so it can be called without a check.
    EXPECT_TRUE(ec.getRsaPublicKey()->isNull());
    EXPECT_TRUE(ec.getRsaPublicKey()->getModulus().empty());

    EXPECT_EQ(ZsTest::exactMessageOf<SecurityApi::SimpleException>(
                  [] { SecurityApi::OpensslX509Ptr(ByteArray(std::string("junk"))); }),
              "Invalid certificate data");
    // Neither the EC certificate nor the junk bytes may leave an entry behind for a later
    // checkError.
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(OpensslX509StackPtr, HoldsAReferenceOnEachCertificate)
{
    const ZsTest::TestRsaKey& key = ZsTest::rsaTestKey(1024);
    SecurityApi::OpensslX509StackPtr stack;
    // Before createEmpty() there is no stack to push to, and push reports that with false.
    EXPECT_FALSE(stack.push(nullptr));
    ASSERT_TRUE(stack.createEmpty());
    {
        // The holder's own reference ends with this block, so the checks after it depend on the
        // one the stack took.
        const SecurityApi::OpensslX509Ptr certificate(
            ZsTest::makeSelfSignedCertificate(key.openssl.get(), {{NID_commonName, "x"}}));
        ASSERT_TRUE(stack.push(certificate.get()));
    }
    // The stack's own reference keeps the certificate alive (ASan would
    // report a use after free otherwise).
    ASSERT_EQ(sk_X509_num(stack.get()), 1);
    EXPECT_NE(X509_get_subject_name(sk_X509_value(stack.get(), 0)), nullptr);
}

TEST(OpensslBioPtr, ReadsFromItsOwnCopyOfTheBytes)
{
    SecurityApi::OpensslBioPtr bio;
    {
        // The bytes are gone before the BIO is read. A plain memory BIO would only point to them,
        // so the holder has to keep a copy.
        const ByteArray bytes(std::string("abc"));
        bio.assign(bytes);
    }
    // Three bytes are read into four zeroed ones; the last stays zero and ends the string.
    char buffer[4] = {};
    ASSERT_EQ(BIO_read(bio.get(), buffer, 3), 3);
    EXPECT_EQ(std::string(buffer), "abc");
}

} // namespace
