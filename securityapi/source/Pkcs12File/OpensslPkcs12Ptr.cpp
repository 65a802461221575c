/*
 * Builds, encodes, decodes and opens a PKCS#12 structure through OpenSSL. create or fromDer fills
 * p12_, toDer writes it out, and parse reads the key and certificates from it with a password.
 * fromDer and parse turn OpenSSL's queued reasons into exceptions, while create and toDer show a
 * refusal only by an empty result.
 */
#include "Pkcs12File/OpensslPkcs12Ptr.h"

#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Pkcs12File/OpensslBioPtr.h"
#include "Pkcs12File/OpensslCrypto.h"
#include "Pkcs12File/OpensslPassword.h"
#include "Pkcs12File/Pkcs12BagWalk.h"
#include "Pkcs12File/Pkcs12Ext.h"

#include <openssl/err.h>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/OpensslPkcs12Ptr"};
constexpr int32_t kUnknownTries = 255;

} // namespace

void OpensslPkcs12Ptr::reset(PKCS12* adopted) noexcept
{
    PKCS12_free(p12_);
    p12_ = adopted;
}

void OpensslPkcs12Ptr::create(const ByteArray& password, const std::string& friendlyName,
                              const Pkcs12RsaPrivateKey& key, const X509CertificatePtr& certificate,
                              STACK_OF(X509) * furtherCertificates)
{
    const OpensslPassword pass(password);
    // The zeros select OpenSSL's defaults for the two encryption algorithms, the two iteration
    // counts and the key type.
    reset(PKCS12_create(pass.text(), friendlyName.c_str(), key.get(), certificate.get(),
                        furtherCertificates, 0, 0, 0, 0, 0));
}

ByteArray OpensslPkcs12Ptr::toDer() const
{
    if (p12_ == nullptr) {
        return ByteArray();
    }
    OpensslBioPtr bio;
    bio.create(BIO_s_mem());
    if (i2d_PKCS12_bio(bio.get(), p12_) != 1) {
        return ByteArray();
    }
    const unsigned char* data = nullptr;
    // The pointer leads into the BIO's own memory, so the result has to be built before bio goes
    // out of scope.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return length > 0 ? ByteArray(data, static_cast<uint32_t>(length)) : ByteArray();
}

void OpensslPkcs12Ptr::fromDer(const ByteArray& bytes)
{
    reset(nullptr);
    OpensslBioPtr bio;
    bio.assign(bytes);
    reset(d2i_PKCS12_bio(bio.get(), nullptr));
    OpensslCrypto::checkError(MessageId::ErrorProcessingPkcs12SecurityFile, kSource);
    // Reached with null only when OpenSSL failed without queuing a reason.
    if (p12_ == nullptr) {
        raise<SecurityFileException>(kSource, MessageId::ErrorReadingPkcs12SecurityFile,
                                     "d2i_PKCS12_bio");
    }
}

bool OpensslPkcs12Ptr::parse(const ByteArray& password, Pkcs12RsaPrivateKey& key,
                             X509CertificatePtr& certificate, OpensslX509StackPtr* others,
                             int keyIndex) const
{
    const OpensslPassword pass(password);
    EVP_PKEY* foundKey = nullptr;
    X509* foundCertificate = nullptr;
    STACK_OF(X509)* foundOthers = others == nullptr ? nullptr : others->get();
    const int parsed = PKCS12EXT_parse2(p12_, pass.text(), &foundKey, keyIndex, &foundCertificate,
                                        others == nullptr ? nullptr : &foundOthers);
    // A stack that the call made is adopted even when parsing failed. An unchanged pointer must
    // not go through reset, which would free the stack and then keep holding it.
    if (others != nullptr && foundOthers != others->get()) {
        others->reset(foundOthers);
    }
    if (parsed != 1) {
        // This test and the next one read the oldest queued entry, so the queue must not be
        // cleared before them. Both branches empty it before throwing, so that a later checkError
        // does not report this failure again.
        if (Pkcs12BagWalk::iterationsRefused()) {
            OpensslCrypto::clearErrors();
            raise<InitMediaException>(kSource, MessageId::IterationCounterOutBounds);
        }
        const unsigned long first = ERR_peek_error();
        if (ERR_GET_LIB(first) == ERR_LIB_PKCS12 &&
            ERR_GET_REASON(first) == PKCS12_R_MAC_VERIFY_FAILURE) {
            OpensslCrypto::clearErrors();
            throw VerificationException(kUnknownTries, formatMessage(MessageId::DiskMacInvalid),
                                        __LINE__, kSource.text(), 0);
        }
        // Throws when a reason is queued; false remains for a failure without one.
        OpensslCrypto::checkError(MessageId::ErrorReadingPkcs12SecurityFile, kSource);
        return false;
    }
    // Failed tries of other passwords may have left their reasons behind.
    OpensslCrypto::clearErrors();
    // The holders need references or copies of their own, because the local ones are freed right
    // after each hand-over.
    key.assign(Pkcs12RsaPrivateKey(foundKey));
    EVP_PKEY_free(foundKey);
    certificate.reset(foundCertificate);
    X509_free(foundCertificate);
    return !key.isNull() && !certificate.isNull();
}

} // namespace SecurityApi
