/*
 * Turns the settings of a factory object into an X.509 certificate. build fills a fresh OpenSSL
 * certificate in a fixed order: names, validity and key, then the extensions, then a derived
 * serial number if none was set, and the signature last because it covers the rest. The helpers
 * report failures through OpenSSL's error queue, which build empties at its start and check reads
 * after the steps. Times are given as local time and converted to UTC on the way in.
 */
#include "Pkcs12File/X509CertificateFactory.h"

#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Pkcs12File/OpensslCrypto.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/X509CertificateFactory"};
constexpr MessageId kProcessing = MessageId::ErrorProcessingPkcs12SecurityFile;

// The free function is a template argument, so the owners store no function pointer.
template <class T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const noexcept { Free(p); }
};
using X509Owner = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using TimeOwner = std::unique_ptr<ASN1_TIME, Deleter<ASN1_TIME, ASN1_TIME_free>>;
using BitStringOwner =
    std::unique_ptr<ASN1_BIT_STRING, Deleter<ASN1_BIT_STRING, ASN1_BIT_STRING_free>>;
using OctetStringOwner =
    std::unique_ptr<ASN1_OCTET_STRING, Deleter<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>>;
using KeyIdOwner = std::unique_ptr<AUTHORITY_KEYID, Deleter<AUTHORITY_KEYID, AUTHORITY_KEYID_free>>;
using ConstraintsOwner =
    std::unique_ptr<BASIC_CONSTRAINTS, Deleter<BASIC_CONSTRAINTS, BASIC_CONSTRAINTS_free>>;
using NamesOwner = std::unique_ptr<GENERAL_NAMES, Deleter<GENERAL_NAMES, GENERAL_NAMES_free>>;
using BnOwner = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

// A default argument is evaluated at the call, so the line passed on belongs to the caller of
// check and not to this helper.
void check(SourceLine where = SourceLine::current())
{
    OpensslCrypto::checkError(kProcessing, kSource, where);
}

// The offset of local time from UTC at this moment, rounded to whole hours
// (halves away from zero), in seconds.
int64_t localOffsetSeconds()
{
    // localtime_r need not read the time zone setting by itself, so it is loaded first.
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    std::tm utc{};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    // timegm reads both clock times as if they were UTC, so their difference is the offset: 14:00
    // local against 12:00 UTC gives 7200.
    const int64_t offset =
        static_cast<int64_t>(timegm(&local)) - static_cast<int64_t>(timegm(&utc));
    // Integer division cuts towards zero, so negative offsets are rounded as positive ones and
    // negated afterwards. An offset of 19800 (5:30) becomes 6 hours, and -12600 (-3:30) becomes -4
    // hours.
    const int64_t hours = offset >= 0 ? (offset + 1800) / 3600 : -((-offset + 1800) / 3600);
    return hours * 3600;
}

// GeneralizedTime text of a local time. Times whose UTC reading lies beyond
// year 9999 (the last second of 9999 west of UTC) cannot be written in four
// digits and take the last second that can.
std::string encodeTime(const DateTime& localTime)
{
    static const int64_t kLast = DateTime(9999, 12, 31, 23, 59, 59).toSeconds();
    // Noon local time at an offset of two hours is written as 10:00 UTC. The offset is the present
    // one, whatever date is being encoded.
    const int64_t seconds = localTime.toSeconds() - localOffsetSeconds();
    // Five hours west of UTC, the last second of 9999 would read 04:59:59 on the first day of year
    // 10000, which has five digits.
    if (seconds > kLast) {
        return "99991231235959Z";
    }
    DateTime utc;
    utc.fromSeconds(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02dZ", utc.year, utc.month, utc.day,
                  utc.hour, utc.minute, utc.second);
    return text;
}

TimeOwner generalizedTime(const DateTime& localTime)
{
    // The result of the set call is not looked at. On success it changes the string's type to
    // GeneralizedTime, so the type test further down catches a text that was refused.
    TimeOwner time(ASN1_TIME_new());
    if (time) {
        ASN1_GENERALIZEDTIME_set_string(time.get(), encodeTime(localTime).c_str());
    }
    check();
    if (!time || ASN1_STRING_type(time.get()) != V_ASN1_GENERALIZEDTIME) {
        raise<SecurityFileException>(kSource, MessageId::InternalError);
    }
    return time;
}

// The key identifier of RFC 5280 method 1: SHA-1 of the PKCS#1 encoding of
// the public key made from modulus and exponent alone.
OctetStringOwner keyIdentifier(const Pkcs12RsaPublicKey& key)
{
    // A holder of a private key and a holder of its public half give the same identifier, because
    // just the two public numbers enter the hash.
    const auto bare = Pkcs12RsaPublicKey::create(key.getExponent(), key.getModulus());
    unsigned char* der = nullptr;
    // With a null output pointer OpenSSL allocates the buffer, which must go back through
    // OPENSSL_free.
    const int length = i2d_PublicKey(bare->get(), &der);
    if (length <= 0) {
        ERR_clear_error();
        raise<SimpleException>(kSource, MessageId::InternalError);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const int hashed =
        EVP_Digest(der, static_cast<size_t>(length), digest, &digestLength, EVP_sha1(), nullptr);
    // Released before the results are tested, so that none of the exits below leaks it.
    OPENSSL_free(der);
    OctetStringOwner identifier(ASN1_OCTET_STRING_new());
    if (hashed != 1 || !identifier ||
        ASN1_OCTET_STRING_set(identifier.get(), digest, static_cast<int>(digestLength)) != 1) {
        // A reason waiting in the error queue is raised first; the general message below is for a
        // failure that left none.
        check();
        raise<SimpleException>(kSource, MessageId::NoMoreMemoryAvailable);
    }
    return identifier;
}

void addExtension(X509* certificate, int nid, void* value, bool critical,
                  SourceLine where = SourceLine::current())
{
    // The value is encoded into a new extension, so the caller still owns it. Appending does not
    // look for an extension of the same kind already there: a second call with the same NID would
    // add a duplicate, and the order of calls is the order in the certificate.
    const int added =
        X509_add1_ext_i2d(certificate, nid, value, critical ? 1 : 0, X509V3_ADD_APPEND);
    check(where);
    if (added != 1) {
        raise<SecurityFileException>(RaiseSite(kSource, where), MessageId::InternalError);
    }
}

void addSubjectKeyIdentifier(X509* certificate, const Pkcs12RsaPublicKey& key)
{
    OctetStringOwner identifier = keyIdentifier(key);
    addExtension(certificate, NID_subject_key_identifier, identifier.get(), false);
}

void addAuthorityKeyIdentifier(X509* certificate, const Pkcs12RsaPublicKey& key)
{
    KeyIdOwner authority(AUTHORITY_KEYID_new());
    if (!authority) {
        check();
        raise<SimpleException>(kSource, MessageId::NoMoreMemoryAvailable);
    }
    // Ownership moves to the structure, whose free function also frees the identifier. Issuer name
    // and serial number stay unset, so the extension names the key by its hash alone.
    authority->keyid = keyIdentifier(key).release();
    addExtension(certificate, NID_authority_key_identifier, authority.get(), false);
}

void addKeyUsage(X509* certificate, uint32_t mask)
{
    // OpenSSL's constants name the bits 0 to 8 of the bit string in order.
    static constexpr uint32_t kBits[] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x8000};
    BitStringOwner bits(ASN1_BIT_STRING_new());
    if (!bits) {
        check();
        raise<SimpleException>(kSource, MessageId::NoMoreMemoryAvailable);
    }
    // The mask 0x40 sets bit 1, 0x06 sets bits 5 and 6, and 0x8000 sets bit 8. Mask bits outside
    // the table are ignored.
    for (int n = 0; n < 9; ++n) {
        if ((mask & kBits[n]) != 0) {
            ASN1_BIT_STRING_set_bit(bits.get(), n, 1);
        }
    }
    check();
    addExtension(certificate, NID_key_usage, bits.get(), true);
}

void addBasicConstraints(X509* certificate, bool ca, const HeapObjectPtr<Asn1Integer>& pathLength)
{
    ConstraintsOwner constraints(BASIC_CONSTRAINTS_new());
    if (!constraints) {
        check();
        raise<SimpleException>(kSource, MessageId::NoMoreMemoryAvailable);
    }
    // DER writes the boolean TRUE as 0xFF.
    constraints->ca = ca ? 0xFF : 0;
    // A copy is stored because the structure frees its path length itself. Left null, the field is
    // omitted from the encoding, which means no limit.
    if (pathLength && pathLength->get() != nullptr) {
        constraints->pathlen = ASN1_INTEGER_dup(pathLength->get());
    }
    check();
    addExtension(certificate, NID_basic_constraints, constraints.get(), true);
}

void addEmailAltName(X509* certificate, const std::string& email)
{
    NamesOwner names(GENERAL_NAMES_new());
    GENERAL_NAME* name = GENERAL_NAME_new();
    ASN1_IA5STRING* text = ASN1_IA5STRING_new();
    if (!names || name == nullptr || text == nullptr ||
        ASN1_STRING_set(text, email.data(), static_cast<int>(email.size())) != 1) {
        // The text does not belong to the name yet, so both are freed separately; the free
        // functions accept null for whichever was not made.
        GENERAL_NAME_free(name);
        ASN1_IA5STRING_free(text);
        check();
        raise<SimpleException>(kSource, MessageId::NoMoreMemoryAvailable);
    }
    // From here the name owns the text, and after a successful push the list owns the name. A
    // failed push therefore frees the name alone.
    GENERAL_NAME_set0_value(name, GEN_EMAIL, text);
    if (sk_GENERAL_NAME_push(names.get(), name) <= 0) {
        GENERAL_NAME_free(name);
        check();
        raise<SimpleException>(kSource, MessageId::NoMoreMemoryAvailable);
    }
    addExtension(certificate, NID_subject_alt_name, names.get(), false);
}

// OpenSSL 3 cannot encode a certificate whose signature algorithm or public
// key is still empty, so both are named before the certificate is encoded
// for its serial: the algorithm the signature will carry (signing writes the
// same again), or for a certificate that stays unsigned the key's algorithm
// alone; a certificate without key gets an empty RSA key.
void makeEncodable(X509* certificate, const Pkcs12RsaPrivateKey& signingKey,
                   const OpensslDigest& digest)
{
    int algorithm = NID_rsaEncryption;
    // With a SHA-256 digest and an RSA key the lookup gives sha256WithRSAEncryption. If OpenSSL
    // knows no such pair, the plain key algorithm stays.
    if (!signingKey.isNull()) {
        int signatureNid = NID_undef;
        if (OBJ_find_sigid_by_algs(&signatureNid, digest.getNid(),
                                   EVP_PKEY_get_base_id(signingKey.get())) == 1) {
            algorithm = signatureNid;
        }
    }
    const X509_ALGOR* outer = nullptr;
    X509_get0_signature(nullptr, &outer, certificate);
    // X.509 carries the signature algorithm twice, inside the signed part and beside the
    // signature, and the two must agree. The accessors return const pointers to the certificate's
    // own fields, which are written in place here.
    for (const X509_ALGOR* identifier : {X509_get0_tbs_sigalg(certificate), outer}) {
        X509_ALGOR_set0(const_cast<X509_ALGOR*>(identifier), OBJ_nid2obj(algorithm), V_ASN1_NULL,
                        nullptr);
    }
    if (X509_get0_pubkey(certificate) == nullptr) {
        // Asking for a missing key queues an error, which the check at the end would otherwise
        // raise.
        ERR_clear_error();
        X509_PUBKEY_set0_param(X509_get_X509_PUBKEY(certificate), OBJ_nid2obj(NID_rsaEncryption),
                               V_ASN1_NULL, nullptr, nullptr, 0);
    }
    check();
}

void deriveSerialNumber(X509* certificate)
{
    unsigned char* der = nullptr;
    // The certificate must hold its final names, validity, key and extensions by now, with serial
    // 0, since these bytes determine the number.
    const int length = i2d_X509(certificate, &der);
    if (length < 1) {
        OPENSSL_free(der);
        raise<SecurityFileException>(kSource, MessageId::InternalError);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest(der, static_cast<size_t>(length), digest, &digestLength, EVP_sha1(), nullptr);
    OPENSSL_free(der);
    check();
    // The first 15 of the 20 SHA-1 bytes are read as an unsigned number, so the serial is never
    // negative. Even with a leading zero byte for the sign it takes at most 16 bytes, within the
    // 20 that RFC 5280 allows.
    const BnOwner number(BN_bin2bn(digest, 15, nullptr));
    check();
    ASN1_INTEGER* serial = BN_to_ASN1_INTEGER(number.get(), nullptr);
    check();
    X509_set_serialNumber(certificate, serial);
    // The certificate has taken a copy, so this one is released.
    ASN1_INTEGER_free(serial);
    // The encoding above is cached with serial 0; encode again with the new one.
    if (i2d_re_X509_tbs(certificate, nullptr) < 1) {
        check();
        raise<SecurityFileException>(kSource, MessageId::InternalError);
    }
    check();
}

} // namespace

X509CertificateFactory::X509CertificateFactory()
{
    if (!OpensslCrypto::isInitialised()) {
        OpensslCrypto::init();
    }
}

X509CertificateFactory::~X509CertificateFactory() = default;

void X509CertificateFactory::setBasicConstraints(bool ca, int32_t pathLengthConstraint)
{
    hasBasicConstraints = true;
    isCa = ca;
    pathLength = makeHeapObject<Asn1Integer>(pathLengthConstraint);
}

void X509CertificateFactory::setPublicKey(const Pkcs12RsaPublicKey& key)
{
    // assign takes its own reference before the temporary holder is destroyed at the end of the
    // statement.
    publicKey.assign(*Pkcs12RsaPublicKey::create(key.getExponent(), key.getModulus()));
}

X509CertificatePtr X509CertificateFactory::build(bool keyIdentifiersFirst)
{
    // Errors left by earlier work would otherwise be raised by the first check as if they came
    // from this certificate.
    OpensslCrypto::clearErrors();
    const X509Owner certificate(X509_new());
    if (!certificate) {
        check();
        raise<SecurityFileException>(kSource, MessageId::InternalError);
    }
    X509* const x = certificate.get();
    X509_set_version(x, version);
    if (subjectName) {
        X509_set_subject_name(x, subjectName->get());
    }
    {
        // OpenSSL copies the number, so this object need not outlive the block. Zero is also the
        // fixed starting value that makes a derived serial repeatable.
        const Asn1Integer zero(0);
        X509_set_serialNumber(x, serialNumber ? serialNumber->get() : zero.get());
    }
    if (issuerName) {
        X509_set_issuer_name(x, issuerName->get());
    }
    if (hasNotBefore) {
        X509_set1_notBefore(x, generalizedTime(notBefore).get());
    }
    if (hasNotAfter) {
        X509_set1_notAfter(x, generalizedTime(notAfter).get());
    }
    if (!publicKey.isNull()) {
        X509_set_pubkey(x, publicKey.get());
    }
    check();

    // The fallback is stored in the member and so remains for a later build on the same factory,
    // even if the signing key is changed in between.
    if (authorityKey.isNull()) {
        authorityKey.assign(signingKey);
    }
    if (keyIdentifiersFirst) {
        if (!authorityKey.isNull()) {
            addAuthorityKeyIdentifier(x, authorityKey);
        }
        if (!publicKey.isNull()) {
            addSubjectKeyIdentifier(x, publicKey);
        }
    }
    if (keyUsage != 0) {
        addKeyUsage(x, keyUsage);
    }
    if (hasBasicConstraints) {
        addBasicConstraints(x, isCa, pathLength);
    }
    if (hasEmailAltName) {
        addEmailAltName(x, emailAltName);
    }
    if (!keyIdentifiersFirst) {
        if (!publicKey.isNull()) {
            addSubjectKeyIdentifier(x, publicKey);
        }
        if (authorityKey.isNull()) {
            authorityKey.assign(signingKey);
        }
        if (!authorityKey.isNull()) {
            addAuthorityKeyIdentifier(x, authorityKey);
        }
    }
    check();

    // Has to follow the extensions and precede the serial number, whose derivation encodes the
    // whole certificate.
    makeEncodable(x, signingKey, digest);
    if (!serialNumber) {
        deriveSerialNumber(x);
    }
    // Any change to the certificate after this step would make the signature invalid.
    if (!signingKey.isNull()) {
        const EVP_MD* md = EVP_get_digestbyname(OBJ_nid2sn(digest.getNid()));
        X509_sign(x, signingKey.get(), md);
        check();
    }
    return X509CertificatePtr(x);
}

} // namespace SecurityApi
