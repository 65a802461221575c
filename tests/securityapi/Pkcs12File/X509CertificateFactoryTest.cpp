/*
 * Checks the building of X.509 certificates together with the date, name, serial and digest values
 * that go into it. Helper functions fill a factory, build turns it into a certificate, and the
 * result is read back through OpenSSL calls or the text of the openssl tool. Expected values are
 * computed apart from the factory where possible, as with the derived serial. The time zone is
 * state of the whole process, so tests that depend on it hold a TimeZone object while they read
 * the clock or build. The OpenSSL error queue is shared as well and is cleared where a test may
 * leave reasons in it.
 */
#include "Pkcs12File/X509CertificateFactory.h"

#include "Common/Exceptions/SecurityFileException.h"
#include "Pkcs12File/Asn1Integer.h"
#include "Pkcs12File/DateTime.h"
#include "Pkcs12File/OpensslDigest.h"
#include "Pkcs12File/X509Name.h"
#include "Pkcs12TestPeer.h"
#include "support/RsaKeyMaker.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

using namespace SecurityApi;

namespace {

// Local time in another zone for the lifetime of the object. The C library
// reads the zone again only when told to, so it is told on the way in and,
// once the former zone is back, on the way out.
class TimeZone {
public:
    explicit TimeZone(const std::string& zone)
    {
        environment_.emplace("TZ", zone);
        tzset();
    }
    ~TimeZone()
    {
        // The variable must be restored before tzset runs. Left to the member's own destructor, it
        // would be restored only after this body, and the C library would keep the test's zone.
        environment_.reset();
        tzset();
    }
    // A copy would restore the zone a second time, possibly while another object still relies on
    // its own.
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    // Optional so that the destructor can end the override at a chosen moment.
    std::optional<ZsTest::ScopedEnvironment> environment_;
};

std::string timeText(const ASN1_TIME* time)
{
    // ASN.1 strings carry a length, which is used here instead of relying on a terminating zero.
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(time)),
                       static_cast<size_t>(ASN1_STRING_length(time)));
}

// The serial's magnitude, big-endian and without leading zero bytes. A serial of 0 gives an empty
// vector, so a test for non-empty bytes is a test for a serial other than 0.
std::vector<unsigned char> serialBytes(const X509* certificate)
{
    BIGNUM* number = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr);
    std::vector<unsigned char> bytes(static_cast<size_t>(BN_num_bytes(number)));
    BN_bn2bin(number, bytes.data());
    BN_free(number);
    return bytes;
}

// The serial the factory derives, computed here from the certificate itself:
// the first 15 bytes of the SHA-1 of its encoding with serial 0 and an empty
// signature. Works on the certificate in place (OpenSSL cannot copy one
// that was never signed) and puts serial and signature back.
std::vector<unsigned char> expectedSerial(X509* certificate)
{
    // Duplicated because the certificate's own serial is overwritten below.
    ASN1_INTEGER* serial = ASN1_INTEGER_dup(X509_get0_serialNumber(certificate));
    const ASN1_BIT_STRING* signature = nullptr;
    X509_get0_signature(&signature, nullptr, certificate);
    // X509_get0_signature hands out the certificate's own bit string, so writing through this
    // pointer changes the certificate itself.
    auto* writableSignature = const_cast<ASN1_BIT_STRING*>(signature);
    ASN1_BIT_STRING* savedSignature = ASN1_STRING_dup(writableSignature);
    ASN1_INTEGER* zero = ASN1_INTEGER_new();
    ASN1_INTEGER_set(zero, 0);
    X509_set_serialNumber(certificate, zero);
    ASN1_INTEGER_free(zero);
    ASN1_BIT_STRING_set(writableSignature, nullptr, 0);
    i2d_re_X509_tbs(certificate, nullptr); // drops the encoding cached with the old serial
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    // SHA-1 yields 20 bytes, of which the first 15 become the serial.
    unsigned char digest[20];
    EVP_Digest(der, static_cast<size_t>(length), digest, nullptr, EVP_sha1(), nullptr);
    OPENSSL_free(der);
    X509_set_serialNumber(certificate, serial);
    ASN1_INTEGER_free(serial);
    ASN1_STRING_copy(writableSignature, savedSignature);
    ASN1_BIT_STRING_free(savedSignature);
    // Encodes again with the restored serial; otherwise the cached encoding would still hold
    // serial 0 and later readers would see a different certificate.
    i2d_re_X509_tbs(certificate, nullptr);
    // The detour through a BIGNUM drops leading zero bytes as serialBytes does. A digest that
    // starts with 00 gives 14 bytes here, and the two vectors still compare equal.
    BIGNUM* number = BN_bin2bn(digest, 15, nullptr);
    std::vector<unsigned char> bytes(static_cast<size_t>(BN_num_bytes(number)));
    BN_bn2bin(number, bytes.data());
    BN_free(number);
    return bytes;
}

HeapObjectPtr<X509Name> nameOf(const std::string& commonName)
{
    auto name = makeHeapObject<X509Name>();
    name->addEntry(NID_commonName, commonName);
    return name;
}

// A factory as the medium fills it for its own certificate.
HeapObjectPtr<X509CertificateFactory> userCertificateFactory(const Pkcs12RsaPrivateKey& key)
{
    auto factory = makeHeapObject<X509CertificateFactory>();
    auto name = makeHeapObject<X509Name>();
    // The two escaped bytes are the UTF-8 form of the u with diaeresis, so the name goes beyond
    // ASCII.
    name->addEntry(NID_commonName, "Anna M\xC3\xBCller");
    name->addEntry(NID_pkcs9_emailAddress, "anna@example.org");
    factory->setBasicConstraints(false, 2);
    factory->digest = OpensslDigest(OpensslDigest::kSha256);
    factory->signingKey.assign(key);
    // Issuer and subject are the same name object, which together with signing by the certified
    // key makes the certificate self-signed.
    factory->issuerName = name;
    factory->subjectName = name;
    factory->keyUsage = 0xFE;
    factory->hasEmailAltName = true;
    factory->emailAltName = "anna@example.org";
    factory->setPublicKey(key);
    factory->hasNotBefore = true;
    // The validity starts now because the openssl tool checks it against the clock; a start in the
    // future would fail verification.
    factory->notBefore = DateTime::now();
    factory->hasNotAfter = true;
    factory->notAfter = factory->notBefore;
    // Only the year is raised. From 29 February 2024 this gives 29 February 2029, a day that does
    // not exist and that the normalisation test below resolves to 1 March.
    factory->notAfter.year += 5;
    return factory;
}

// The same with a fixed validity, for comparisons across builds.
HeapObjectPtr<X509CertificateFactory> fixedUserCertificateFactory(const Pkcs12RsaPrivateKey& key)
{
    // The derived serial depends on the whole encoding, dates included. With the clock's time two
    // builds could differ in their serial just because a second passed between them.
    auto factory = userCertificateFactory(key);
    factory->notBefore = DateTime(2030, 6, 1, 10, 0, 0);
    factory->notAfter = DateTime(2035, 6, 1, 10, 0, 0);
    return factory;
}

TEST(DateTime, CountsSecondsFromTheStartOfYearZero)
{
    constexpr int64_t kDay = 86400;
    // The sums are days times 86400. For 1 March 2000 they are 719528 days up to 1970, 10957 more
    // up to 2000 and 60 for January and a leap February; 45015 is 12:30:15 in seconds. The year
    // 2100 has no leap day, so its 1 March comes after 59 days.
    const struct {
        DateTime date;
        int64_t seconds;
    } cases[] = {
        {DateTime(0, 1, 1), 0},
        // Year 0 is a leap year.
        {DateTime(0, 3, 1), 60 * kDay},
        {DateTime(1, 1, 1), 366 * kDay},
        {DateTime(1970, 1, 1), 719528 * kDay},
        {DateTime(2000, 3, 1, 12, 30, 15), (719528 + 10957 + 60) * kDay + 45015},
        {DateTime(2100, 3, 1), (719528 + 47482 + 59) * kDay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(c.date.toSeconds(), c.seconds);
        DateTime back;
        // fromSeconds must leave the fraction alone, so a value set beforehand has to survive.
        back.subSecond = 7;
        back.fromSeconds(c.seconds);
        DateTime expected = c.date;
        expected.subSecond = 7;
        EXPECT_EQ(back, expected);
    }
}

TEST(DateTime, NormalisesDaysBeyondTheEndOfTheMonth)
{
    // The leap rule shows in the pairs: 2096 plus 4 reaches 2100, which has no 29 February and
    // moves to 1 March, while 1996 plus 4 reaches 2000, which has one. The last row carries over
    // the end of a year.
    const struct {
        DateTime date;
        int32_t addYears;
        DateTime normalised;
    } cases[] = {
        {DateTime(2024, 2, 29, 10, 0, 0), 5, DateTime(2029, 3, 1, 10, 0, 0)},
        {DateTime(2024, 2, 29), 4, DateTime(2028, 2, 29)},
        {DateTime(2096, 2, 29), 4, DateTime(2100, 3, 1)},
        {DateTime(1996, 2, 29), 4, DateTime(2000, 2, 29)},
        {DateTime(2023, 4, 31), 0, DateTime(2023, 5, 1)},
        {DateTime(1999, 12, 32), 0, DateTime(2000, 1, 1)},
    };
    for (const auto& c : cases) {
        DateTime date = c.date;
        date.year += c.addYears;
        // The round trip through seconds does the normalising: 31 April counts as one day after 30
        // April and reads back as 1 May.
        date.fromSeconds(date.toSeconds());
        EXPECT_EQ(date, c.normalised) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    }
}

TEST(DateTime, NowIsTheLocalReadingOfTheClock)
{
    // Zone names of this form have the sign reversed: GMT-2 lies two hours east of Greenwich,
    // hence the 7200 seconds below.
    const TimeZone zone("Etc/GMT-2");
    // The clock is read before and after now, so the result is held between two bounds and a
    // second that passes meanwhile does no harm.
    const std::time_t before = std::time(nullptr);
    const DateTime now = DateTime::now();
    const std::time_t after = std::time(nullptr);
    const int64_t epoch = DateTime(1970, 1, 1).toSeconds();
    EXPECT_GE(now.toSeconds(), epoch + before + 7200);
    EXPECT_LE(now.toSeconds(), epoch + after + 7200);
    EXPECT_GE(now.subSecond, 0);
    EXPECT_LT(now.subSecond, 1000000);
    // The fraction runs below 1000000 but moves in steps of 1000, so it has millisecond
    // resolution.
    EXPECT_EQ(now.subSecond % 1000, 0);
}

TEST(X509CertificateFactory, WritesValidityInUtcShiftedByTheOffsetInWholeHours)
{
    // The offset is subtracted from local time: 10:00 at two hours east is written as 08:00. For
    // Kolkata 6 hours are subtracted, giving 04:00 and not 04:30. West of Greenwich hours are
    // added, so 22:00 at GMT+5 becomes 03:00 on the next day.
    const struct {
        const char* zone;
        DateTime local;
        const char* written;
    } cases[] = {
        {"Etc/GMT-2", DateTime(2030, 6, 1, 10, 0, 0), "20300601080000Z"},
        // UTC+5:30 counts as 6 hours.
        {"Asia/Kolkata", DateTime(2030, 6, 1, 10, 0, 0), "20300601040000Z"},
        {"UTC", DateTime(2049, 12, 31, 23, 59, 59), "20491231235959Z"},
        {"Etc/GMT-2", DateTime(2060, 1, 1, 1, 0, 0), "20591231230000Z"},
        {"Etc/GMT+5", DateTime(2030, 1, 1, 22, 0, 0), "20300102030000Z"},
        {"Etc/GMT+5", DateTime(9999, 12, 31, 18, 59, 59), "99991231235959Z"},
        // Beyond year 9999 in UTC: the last second that four digits hold.
        {"Etc/GMT+5", DateTime(9999, 12, 31, 19, 0, 0), "99991231235959Z"},
        {"America/New_York", DateTime(9999, 12, 31, 23, 59, 59), "99991231235959Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.written);
        // Must exist before build, which converts the local times with the zone then in force.
        const TimeZone zone(c.zone);
        auto factory = makeHeapObject<X509CertificateFactory>();
        factory->hasNotBefore = true;
        factory->notBefore = c.local;
        factory->hasNotAfter = true;
        factory->notAfter = c.local;
        const X509CertificatePtr certificate = factory->build(false);
        for (const ASN1_TIME* time :
             {X509_get0_notBefore(certificate.get()), X509_get0_notAfter(certificate.get())}) {
            // The type is GeneralizedTime with a four-digit year for every row, from 2030 up to
            // 9999.
            EXPECT_EQ(ASN1_STRING_type(time), V_ASN1_GENERALIZEDTIME);
            EXPECT_EQ(timeText(time), c.written);
        }
    }
}

TEST(X509CertificateFactory, AnEmptyFactoryBuildsAnUnsignedVersion3Certificate)
{
    auto factory = makeHeapObject<X509CertificateFactory>();
    const X509CertificatePtr certificate = factory->build(false);
    ASSERT_FALSE(certificate.isNull());
    X509* x = certificate.get();
    // X.509 counts versions from zero, so 2 stands for version 3.
    EXPECT_EQ(X509_get_version(x), 2);
    EXPECT_EQ(X509_NAME_entry_count(X509_get_subject_name(x)), 0);
    EXPECT_EQ(X509_NAME_entry_count(X509_get_issuer_name(x)), 0);
    EXPECT_EQ(ASN1_STRING_length(X509_get0_notBefore(x)), 0);
    EXPECT_EQ(ASN1_STRING_length(X509_get0_notAfter(x)), 0);
    EXPECT_EQ(X509_get_ext_count(x), 0);
    EXPECT_EQ(X509_get0_pubkey(x), nullptr);
    // Named so that the certificate can be encoded, though nothing signs it.
    EXPECT_EQ(X509_get_signature_nid(x), NID_rsaEncryption);
    EXPECT_FALSE(certificate.toDer().empty());
    const ASN1_BIT_STRING* signature = nullptr;
    X509_get0_signature(&signature, nullptr, x);
    EXPECT_EQ(ASN1_STRING_length(signature), 0);
    // expectedSerial changes the certificate for a while and restores it, so the order in which
    // the two arguments are evaluated does not matter.
    EXPECT_EQ(serialBytes(x), expectedSerial(x));
    EXPECT_FALSE(serialBytes(x).empty());
    ERR_clear_error();
}

TEST(X509CertificateFactory, DerivesTheSameSerialFromTheSameSettings)
{
    const Pkcs12RsaPrivateKey key(ZsTest::rsaTestKey(1024).openssl.get());
    const X509CertificatePtr first = fixedUserCertificateFactory(key)->build(false);
    const X509CertificatePtr second = fixedUserCertificateFactory(key)->build(false);
    EXPECT_EQ(serialBytes(first.get()), expectedSerial(first.get()));
    EXPECT_EQ(serialBytes(first.get()), serialBytes(second.get()));
    // The upper limit, not equality: leading zero bytes of the digest shorten the serial.
    EXPECT_LE(serialBytes(first.get()).size(), 15u);

    auto other = fixedUserCertificateFactory(key);
    // A different subject changes the encoding and with it the digest, so the serial must differ
    // although key and validity are the same.
    other->subjectName = nameOf("Bert");
    EXPECT_NE(serialBytes(other->build(false).get()), serialBytes(first.get()));

    auto given = fixedUserCertificateFactory(key);
    // A serial set by the caller is taken as it is and nothing is derived.
    given->serialNumber = makeHeapObject<Asn1Integer>(4711);
    EXPECT_EQ(ASN1_INTEGER_get(X509_get0_serialNumber(given->build(false).get())), 4711);
}

TEST(X509CertificateFactory, SetsTheKeyUsageBitsCritical)
{
    // Within the low byte the mask runs opposite to the ASN.1 bit numbers: 0x80 is bit 0 and 0x02
    // is bit 6. In 0x8001 the 0x01 is bit 7 and the 0x8000 is bit 8, which needs a second byte in
    // the bit string.
    const struct {
        uint32_t mask;
        std::vector<int> bits;
        const char* text;
    } cases[] = {
        {0xFE,
         {0, 1, 2, 3, 4, 5, 6},
         "Digital Signature, Non Repudiation, Key Encipherment, Data Encipherment, Key "
         "Agreement, Certificate Sign, CRL Sign"},
        {0x80, {0}, "Digital Signature"},
        {0x8001, {7, 8}, "Encipher Only, Decipher Only"},
        {0x06, {5, 6}, "Certificate Sign, CRL Sign"},
    };
    const Pkcs12RsaPrivateKey key(ZsTest::rsaTestKey(1024).openssl.get());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto factory = userCertificateFactory(key);
        factory->keyUsage = c.mask;
        const X509CertificatePtr certificate = factory->build(false);
        int critical = 0;
        // Returns a newly decoded bit string that the test owns and frees below.
        auto* usage = static_cast<ASN1_BIT_STRING*>(
            X509_get_ext_d2i(certificate.get(), NID_key_usage, &critical, nullptr));
        ASSERT_NE(usage, nullptr);
        EXPECT_EQ(critical, 1);
        // Looks one past bit 8, the last usage bit defined, so that a stray bit would show. Bits
        // behind the end of the string read as 0.
        for (int bit = 0; bit < 10; ++bit) {
            const bool expected = std::find(c.bits.begin(), c.bits.end(), bit) != c.bits.end();
            EXPECT_EQ(ASN1_BIT_STRING_get_bit(usage, bit) == 1, expected) << bit;
        }
        ASN1_BIT_STRING_free(usage);
        const std::string text = ZsTest::opensslCertificateText(certificate);
        // The line break at the end of the searched text matters: without it a list with further
        // usages behind the expected ones would also match.
        EXPECT_NE(
            text.find("X509v3 Key Usage: critical\n                " + std::string(c.text) + "\n"),
            std::string::npos)
            << text;
    }
}

TEST(X509CertificateFactory, BuildsTheSelfSignedCertificateOfANewMedium)
{
    const ZsTest::TempDir folder;
    const Pkcs12RsaPrivateKey key(ZsTest::rsaTestKey(1024).openssl.get());
    const X509CertificatePtr certificate = userCertificateFactory(key)->build(false);
    const std::string text = ZsTest::opensslCertificateText(certificate);

    EXPECT_NE(text.find("Version: 3 (0x2)"), std::string::npos);
    EXPECT_NE(text.find("Signature Algorithm: sha256WithRSAEncryption"), std::string::npos);
    EXPECT_NE(text.find("CA:FALSE, pathlen:2"), std::string::npos) << text;
    EXPECT_NE(text.find("email:anna@example.org"), std::string::npos);
    // Extensions in the order the single-store medium writes them.
    const std::vector<std::string> order = {
        "X509v3 Key Usage: critical", "X509v3 Basic Constraints: critical",
        "X509v3 Subject Alternative Name:", "X509v3 Subject Key Identifier:",
        "X509v3 Authority Key Identifier:"};
    size_t previous = 0;
    for (const auto& heading : order) {
        // Each search starts at the beginning of the text, so a heading that comes too early is
        // found before the previous one and fails the comparison.
        const size_t at = text.find(heading);
        ASSERT_NE(at, std::string::npos) << heading;
        EXPECT_GT(at, previous) << heading;
        previous = at;
    }
    // Both key identifiers are the SHA-1 of the public key (RFC 5280 method 1).
    unsigned char digest[20];
    unsigned int length = 0;
    // OpenSSL hashes only the key bits here, without the algorithm identifier around them.
    ASSERT_EQ(X509_pubkey_digest(certificate.get(), EVP_sha1(), digest, &length), 1);
    const ASN1_OCTET_STRING* subjectId = X509_get0_subject_key_id(certificate.get());
    const ASN1_OCTET_STRING* authorityId = X509_get0_authority_key_id(certificate.get());
    ASSERT_NE(subjectId, nullptr);
    ASSERT_NE(authorityId, nullptr);
    EXPECT_EQ(ByteArray(ASN1_STRING_get0_data(subjectId), 20), ByteArray(digest, length));
    EXPECT_EQ(ByteArray(ASN1_STRING_get0_data(authorityId), 20), ByteArray(digest, length));

    EXPECT_EQ(X509_check_private_key(certificate.get(), key.get()), 1);
    // The certificate is its own anchor, so this checks the signature against the key it contains
    // as well as the validity at the present time.
    EXPECT_TRUE(ZsTest::opensslVerifies(certificate, certificate, folder.path()));
}

TEST(X509CertificateFactory, PutsTheKeyIdentifiersFirstWhenAsked)
{
    const Pkcs12RsaPrivateKey key(ZsTest::rsaTestKey(1024).openssl.get());
    // With true the authority identifier comes before the subject identifier and both precede the
    // rest; with false, as in the test above, both stand at the end and the subject identifier
    // comes first.
    const X509CertificatePtr certificate = userCertificateFactory(key)->build(true);
    std::vector<int> nids;
    for (int i = 0; i < X509_get_ext_count(certificate.get()); ++i) {
        nids.push_back(OBJ_obj2nid(X509_EXTENSION_get_object(X509_get_ext(certificate.get(), i))));
    }
    EXPECT_EQ(nids, (std::vector<int>{NID_authority_key_identifier, NID_subject_key_identifier,
                                      NID_key_usage, NID_basic_constraints, NID_subject_alt_name}));
}

TEST(X509CertificateFactory, CertifiesOnlyThePublicPartOfAPrivateKey)
{
    const Pkcs12RsaPrivateKey key(ZsTest::rsaTestKey(1024).openssl.get());
    auto factory = makeHeapObject<X509CertificateFactory>();
    factory->setPublicKey(key);
    BIGNUM* d = nullptr;
    // A successful read would mean that the private exponent had come along with the key. d then
    // stays null, and BN_free accepts that.
    EXPECT_NE(EVP_PKEY_get_bn_param(factory->publicKey.get(), "d", &d), 1);
    BN_free(d);
    ERR_clear_error();
    EXPECT_EQ(factory->publicKey.getModulus(), key.getModulus());
    EXPECT_EQ(factory->publicKey.getExponent(), key.getExponent());
}

TEST(X509CertificateFactory, ReportsOpensslRefusalsAsMessage383)
{
    auto name = makeHeapObject<X509Name>();
    // NID_undef names no attribute type, so OpenSSL cannot make an entry from it.
    EXPECT_THROW(name->addEntry(NID_undef, "x"), SecurityFileException);
    ERR_clear_error();
    // Reasons left by earlier work are not taken for a failure.
    ERR_raise(ERR_LIB_X509, X509_R_CERT_ALREADY_IN_HASH_TABLE);
    EXPECT_NO_THROW(makeHeapObject<X509Name>()->addEntry(NID_commonName, "x"));
    ERR_clear_error();
}

TEST(OpensslDigest, MapsKindsToNids)
{
    // Kinds outside 1 to 5 have NID 0, yet getKind returns them unchanged, as the rows for 6 and
    // -1 show.
    const std::pair<int32_t, int> cases[] = {{0, 0},   {1, 117}, {2, 64}, {3, 672},
                                             {4, 673}, {5, 674}, {6, 0},  {-1, 0}};
    for (const auto& [kind, nid] : cases) {
        EXPECT_EQ(OpensslDigest(kind).getNid(), nid) << kind;
        EXPECT_EQ(OpensslDigest(kind).getKind(), kind);
    }
}

} // namespace
