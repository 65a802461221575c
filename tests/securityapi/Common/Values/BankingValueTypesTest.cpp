/*
 * Checks the small value types around bank keys, and two ways of reading certificates. The first
 * tests cover key flags, key and hash descriptions and number encodings, mostly by building an
 * object and comparing its getters with literal bytes. The fixture tests then make real
 * certificates in memory and read them through Certificate, which holds a type and raw bytes, and
 * through X509CertificatePtr, which holds a parsed OpenSSL certificate. Where a refusal is
 * expected, messageOf runs the call and hands back the exception's text for comparison.
 */
#include "Common/Crypto/OpensslRsaPtr.h"
#include "Common/Crypto/X509CertificatePtr.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/HashValueNotFoundException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Messages/Messages.h"
#include "Common/Text/TwoByteNumber.h"
#include "Common/Values/Certificate.h"
#include "Common/Values/HashValueInfo.h"
#include "Common/Values/KeyInfo.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Common/Values/SecurityApiConstants.h"
#include "support/CertificateMaker.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"

#include <gtest/gtest.h>

#include <openssl/obj_mac.h>

#include <functional>
#include <string>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

const std::string kX509(Constants::X509CertificateType);

// The order of the getters here equals the order of the constructor's arguments, so entry i of the
// result belongs to argument i. The tests below depend on that match; a new flag must take the
// same place in both.
std::vector<bool> flagsOf(const KeyState& s)
{
    return {s.isUserCipherKeyActive(),
            s.isUserSigningKeyActive(),
            s.isBankCipherKeyValidated(),
            s.isBankSigningKeyValidated(),
            s.isDecryptionKeyBuffered(),
            s.isSignatureKeyBuffered(),
            s.isLocked(),
            s.isRah()};
}

// Runs `call` and returns the message of the exception of class E it raises.
} // namespace

TEST(KeyState, FlagsKeepTheirPositionsThroughConstructorSettersAndCopies)
{
    EXPECT_EQ(flagsOf(KeyState()), std::vector<bool>(8, false));
    // Each flag alone, so a swapped pair of flags shows.
    for (int i = 0; i < 8; ++i) {
        std::vector<bool> expected(8, false);
        expected[static_cast<size_t>(i)] = true;
        const KeyState state(i == 0, i == 1, i == 2, i == 3, i == 4, i == 5, i == 6, i == 7);
        EXPECT_EQ(flagsOf(state), expected) << i;
        EXPECT_EQ(flagsOf(KeyState(state)), expected) << i;
    }
    // Setting the lock flag and clearing it again at the end shows that a setter can also take a
    // flag back, and that entry 6 changes without its neighbours. The chain works on this one
    // object, so the setters must return a reference to it.
    KeyState chained;
    chained.setUserCipherKeyActive(true)
        .setUserSigningKeyActive(true)
        .setBankCipherKeyValidated(true)
        .setBankSigningKeyValidated(true)
        .setDecryptionKeyBuffered(true)
        .setSignatureKeyBuffered(true)
        .setLocked(true)
        .setRah(true)
        .setLocked(false);
    EXPECT_EQ(flagsOf(chained),
              std::vector<bool>({true, true, true, true, true, true, false, true}));
}

// Leading zeros are removed by the constructor and again by toRsaPublicKey(), but not by
// setModulus(). Code that compares a modulus after using the setter therefore sees the zeros, as
// the copy below does.
TEST(PublicKeyRSA, StripsZerosTrimsTheNameAndIsCompleteOnlyWithNumberAndVersion)
{
    const ByteArray modulus = ByteArray::fromHex("0000C1FF01");
    const PublicKeyRSA key(modulus, ByteArray::fromHex("00010001"), 2, 3, " bank key\t");
    EXPECT_EQ(key.getModulus(), ByteArray::fromHex("C1FF01"));
    EXPECT_EQ(key.getExponent(), ByteArray::fromHex("010001"));
    EXPECT_EQ(key.getName(), "bank key");
    EXPECT_TRUE(key.isComplete());
    EXPECT_EQ(key.toRsaPublicKey().getModulus(), ByteArray::fromHex("C1FF01"));

    PublicKeyRSA copy(key);
    copy.setModulus(modulus); // taken as given, zeros included
    EXPECT_EQ(copy.getModulus(), modulus);
    EXPECT_EQ(copy.getKeyNumber(), 2);
    EXPECT_EQ(copy.getKeyVersion(), 3);
    EXPECT_EQ(copy.toRsaPublicKey().getModulus(), ByteArray::fromHex("C1FF01"));

    // A key lacks completeness as soon as its number or its version is 0, or its exponent is
    // empty. The three objects after the default one each break a single condition.
    EXPECT_FALSE(PublicKeyRSA().isComplete());
    EXPECT_FALSE(PublicKeyRSA(modulus, ByteArray::fromHex("03"), 0, 1, "").isComplete());
    EXPECT_FALSE(PublicKeyRSA(modulus, ByteArray::fromHex("03"), 1, 0, "").isComplete());
    EXPECT_FALSE(PublicKeyRSA(modulus, ByteArray(), 1, 1, "").isComplete());
}

TEST(HashValueInfo, NumbersAreHeldAsDecimalTexts)
{
    const ByteArray hash = ByteArray::fromHex("0102030405");
    // The arguments are hash, number, version and kind. Numbers become ASCII digits: 3 is held as
    // the byte 33, and 12 as the two bytes 31 32, not as a binary 0C.
    const HashValueInfo info(hash, 3, 12, 2);
    EXPECT_EQ(info.getKeyNumber(), ByteArray::fromHex("33"));
    EXPECT_EQ(info.getKeyVersion(), ByteArray::fromHex("3132"));
    EXPECT_EQ(info.getHashvalue(), hash);
    EXPECT_EQ(info.getKindOfHashing(), 2);

    const HashValueInfo copy(info);
    EXPECT_EQ(copy.getKeyVersion(), ByteArray::fromHex("3132"));
    // The second constructor takes number and version as ready texts and keeps them as given, so
    // even "-1" comes back unchanged.
    EXPECT_EQ(
        HashValueInfo(hash, ByteArray(std::string_view("7")), ByteArray(std::string_view("-1")), 1)
            .getKeyVersion(),
        ByteArray(std::string_view("-1")));
}

// A kind of 0 or an empty hash makes the whole object count as absent: the number 3 and the
// version 12 were given, yet their getters raise too. Each getter has its own message id, which
// tells the reader of a log which value was asked for.
TEST(HashValueInfo, WithoutKindOrHashEveryGetterRefuses)
{
    const HashValueInfo noKind(ByteArray::fromHex("AA"), 3, 12, 0);
    const HashValueInfo noHash(ByteArray(), 3, 12, 1);
    for (const HashValueInfo* info : {&noKind, &noHash}) {
        EXPECT_EQ(messageOf<HashValueNotFoundException>([&] { info->getKeyNumber(); }),
                  formatMessage(220));
        EXPECT_EQ(messageOf<HashValueNotFoundException>([&] { info->getKeyVersion(); }),
                  formatMessage(221));
        EXPECT_EQ(messageOf<HashValueNotFoundException>([&] { info->getHashvalue(); }),
                  formatMessage(217));
        EXPECT_EQ(messageOf<HashValueNotFoundException>([&] { info->getKindOfHashing(); }),
                  formatMessage(222));
    }
}

// The first byte is the high one: 0x12 and 0x34 give 0x12 * 256 + 0x34 = 0x1234. The value 0x00FF
// shows that a zero high byte is still written out.
TEST(TwoByteNumber, HighByteFirst)
{
    EXPECT_EQ(TwoByteNumber(0x12, 0x34).getValue(), 0x1234);
    EXPECT_EQ(TwoByteNumber(0x12, 0x34).getBytes(), ByteArray::fromHex("1234"));
    EXPECT_EQ(TwoByteNumber(uint16_t{0xABCD}).getBytes(), ByteArray::fromHex("ABCD"));
    EXPECT_EQ(TwoByteNumber(uint16_t{0x00FF}).getBytes(), ByteArray::fromHex("00FF"));
    EXPECT_EQ(TwoByteNumber(0xFF, 0x00).getValue(), 0xFF00);
}

// The constructor takes the version before the number, the reverse of HashValueInfo and
// PublicKeyRSA above, and both are plain integers, so a swap would compile. Unknown is -1 here,
// while PublicKeyRSA treats 0 as missing.
TEST(KeyInfo, UnknownByDefaultAndVersionFirst)
{
    EXPECT_EQ(KeyInfo().getKeyNumber(), -1);
    EXPECT_EQ(KeyInfo().getKeyVersion(), -1);
    const KeyInfo info(1, 2);
    EXPECT_EQ(info.getKeyVersion(), 1);
    EXPECT_EQ(info.getKeyNumber(), 2);
}

// The names are chosen for the lookups below: the subject carries two common names to show which
// one wins, and the issuer has no country so that a missing entry can be asked for.
class CertificateTest : public ::testing::Test {
protected:
    const TestRsaKey& rsa = rsaTestKey(1024);
    const NameEntries subject = {{NID_countryName, "DE"},
                                 {NID_commonName, "12030000"},
                                 {NID_givenName, "A005"},
                                 {NID_surname, "USER01"},
                                 {NID_commonName, "second"}};
    const NameEntries issuer = {{NID_organizationName, "Test Bank"}, {NID_commonName, "Bank CA"}};
};

TEST_F(CertificateTest, PublicKeyOfAnRsaCertificate)
{
    const ByteArray der = makeCertificate(rsa.openssl.get(), subject, rsa.openssl.get(), issuer);
    const Certificate certificate(kX509, der);
    EXPECT_EQ(certificate.getType(), kX509);
    EXPECT_EQ(certificate.getData(), der);
    const RsaPublicKey key = certificate.getPublicKey();
    EXPECT_EQ(key.getModulus(), rsa.publicKey.getModulus());
    EXPECT_EQ(key.getExponent(), ByteArray::fromHex("010001"));
    EXPECT_EQ(key.getModulusBitLength(), 1024u);
}

// The inputs are a sound certificate with an elliptic curve key, the first half of an RSA
// certificate, no bytes at all, and a DER sequence tag whose length bytes are missing. The
// constructor accepts them all; the error comes when the key is asked for.
TEST_F(CertificateTest, NoRsaKeyOrNoCertificateIsMessage79)
{
    const EvpPkeyPtr ec = makeEcTestKey();
    const ByteArray ecDer = makeSelfSignedCertificate(ec.get(), subject);
    ByteArray truncated = makeSelfSignedCertificate(rsa.openssl.get(), subject);
    truncated = truncated.subArray(0, truncated.size() / 2);
    for (const ByteArray& data : {ecDer, truncated, ByteArray(), ByteArray::fromHex("3082")}) {
        const Certificate certificate(kX509, data);
        EXPECT_EQ(messageOf<ContentException>([&] { certificate.getPublicKey(); }),
                  formatMessage(79))
            << data.size();
    }
}

// The bytes are a valid RSA certificate, so the refusal can come from the type alone.
TEST_F(CertificateTest, OtherTypesHaveNoPublicKey)
{
    const ByteArray der = makeSelfSignedCertificate(rsa.openssl.get(), subject);
    const Certificate certificate(std::string(CvCertificateType), der);
    EXPECT_THROW(certificate.getPublicKey(), NotSupportedException);
}

TEST_F(CertificateTest, X509HolderReadsNamesAndDer)
{
    const ByteArray der = makeCertificate(rsa.openssl.get(), subject, rsa.openssl.get(), issuer);
    const X509CertificatePtr certificate = X509CertificatePtr::fromDer(der);
    ASSERT_FALSE(certificate.isNull());
    EXPECT_EQ(certificate.toDer(), der);
    EXPECT_EQ(certificate.getSubjectEntry(NID_commonName), "12030000"); // the first of two
    EXPECT_EQ(certificate.getSubjectEntry(NID_surname), "USER01");
    EXPECT_EQ(certificate.getSubjectEntry(NID_organizationName), "");
    EXPECT_EQ(certificate.getIssuerEntry(NID_commonName), "Bank CA");
    EXPECT_EQ(certificate.getIssuerEntry(NID_countryName), "");

    // An empty holder answers with empty results instead of raising, so callers must use isNull()
    // to tell it from a certificate without the entry.
    const X509CertificatePtr empty;
    EXPECT_TRUE(empty.toDer().empty());
    EXPECT_EQ(empty.getSubjectEntry(NID_commonName), "");
}

// Unlike Certificate, the holder parses at once, so bad bytes fail in fromDer() and no holder
// comes into being.
TEST_F(CertificateTest, X509HolderRefusesBytesThatAreNoCertificate)
{
    for (const ByteArray& data :
         {ByteArray(), ByteArray::fromHex("308200"), ByteArray(std::string_view("text"))}) {
        EXPECT_EQ(messageOf<SimpleException>([&] { X509CertificatePtr::fromDer(data); }),
                  "Invalid certificate data");
    }
}

TEST_F(CertificateTest, X509HolderMatchesOnlyItsOwnRsaKey)
{
    const X509CertificatePtr certificate =
        X509CertificatePtr::fromDer(makeSelfSignedCertificate(rsa.openssl.get(), subject));
    EXPECT_TRUE(certificate.matchesPublicKey(rsa.openssl.get()));
    // A key built from the public part alone matches as well, so no private key is needed for the
    // comparison.
    EXPECT_TRUE(certificate.matchesPublicKey(OpensslRsaPtr(rsa.publicKey)));

    // Same modulus but exponent 3: both numbers must agree for a match.
    const RsaPublicKey otherExponent(rsa.publicKey.getModulus(), ByteArray::fromHex("03"));
    EXPECT_FALSE(certificate.matchesPublicKey(OpensslRsaPtr(otherExponent)));
    EXPECT_FALSE(certificate.matchesPublicKey(rsaTestKey(1536).openssl.get()));
    // The cast gives the null pointer the type of an EVP_PKEY pointer, which selects that
    // overload. A null key is a plain mismatch, not an error.
    EXPECT_FALSE(certificate.matchesPublicKey(static_cast<const EVP_PKEY*>(nullptr)));

    const EvpPkeyPtr ec = makeEcTestKey();
    EXPECT_FALSE(certificate.matchesPublicKey(ec.get()));
    const X509CertificatePtr ecCertificate =
        X509CertificatePtr::fromDer(makeSelfSignedCertificate(ec.get(), subject));
    EXPECT_FALSE(ecCertificate.matchesPublicKey(rsa.openssl.get()));
}

TEST_F(CertificateTest, X509HoldersShareOneCountedCertificate)
{
    X509CertificatePtr first =
        X509CertificatePtr::fromDer(makeSelfSignedCertificate(rsa.openssl.get(), subject));
    X509* raw = first.get();
    {
        // Each holder has a reference of its own: the count goes from one to three with second and
        // third, and back to one when the block ends. Were reset(raw) to take over the pointer
        // without adding a reference, the end of the block would free the certificate that first
        // still holds.
        X509CertificatePtr second(first);
        X509CertificatePtr third;
        third.reset(raw);
        third.reset(raw); // the held certificate handed in again stays alive
        EXPECT_EQ(second.get(), raw);
        EXPECT_EQ(third.get(), raw);
    }
    // Here first is the sole owner and receives its own certificate. The new reference must be
    // taken before the old one is given back, or the count would reach zero in between and free
    // it.
    first.reset(raw);
    // Still alive and whole after the copies went: reading it under ASan
    // would catch a reference given back once too often.
    EXPECT_EQ(first.getSubjectEntry(NID_countryName), "DE");
    first.reset();
    EXPECT_TRUE(first.isNull());
}
