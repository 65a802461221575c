#pragma once

#include "Common/Crypto/X509CertificatePtr.h"
#include "Common/Values/ByteArray.h"
#include "Pkcs12File/OpensslX509StackPtr.h"
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"

#include <openssl/pkcs12.h>

#include <string>

namespace SecurityApi {

// Owns one OpenSSL PKCS#12 structure, or none.
class OpensslPkcs12Ptr {
public:
    OpensslPkcs12Ptr() noexcept = default;
    OpensslPkcs12Ptr(const OpensslPkcs12Ptr&) = delete;
    OpensslPkcs12Ptr& operator=(const OpensslPkcs12Ptr&) = delete;
    ~OpensslPkcs12Ptr() { PKCS12_free(p12_); }

    // Replaces the held structure by one of OpenSSL's defaults (PBES2 with
    // AES-256-CBC, SHA-256 MAC, 2048 iterations) with the key, its
    // certificate and the further certificates. Leaves none held when
    // OpenSSL refuses, with the reason queued.
    void create(const ByteArray& password, const std::string& friendlyName,
                const Pkcs12RsaPrivateKey& key, const X509CertificatePtr& certificate,
                STACK_OF(X509) * furtherCertificates);
    // The DER encoding; empty when none is held.
    ByteArray toDer() const;
    // Replaces the held structure by the one parsed from the bytes.
    // SecurityFileException: message 383 with OpenSSL's reason, or 380
    // ("d2i_PKCS12_bio") when the bytes hold none.
    void fromDer(const ByteArray& bytes);
    // Reads the `keyIndex`-th key, its certificate and (when `others` is
    // given) the other certificates, in the reverse order of the file. True
    // when key and certificate were found. A MAC that the password does not
    // open raises VerificationException (message 296, tries unknown), an
    // iteration count above the key-file limit InitMediaException (message
    // 239) before anything is derived with it, any other OpenSSL failure
    // SecurityFileException (message 380).
    bool parse(const ByteArray& password, Pkcs12RsaPrivateKey& key, X509CertificatePtr& certificate,
               OpensslX509StackPtr* others, int keyIndex) const;

    PKCS12* get() const noexcept { return p12_; }

private:
    void reset(PKCS12* adopted) noexcept;

    PKCS12* p12_ = nullptr;
};

} // namespace SecurityApi
