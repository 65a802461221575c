#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"

#include <string>
#include <string_view>

namespace SecurityApi {

// The type text of a card-verifiable certificate. No medium of the system
// delivers one; the X.509 type is Constants::X509CertificateType.
inline constexpr std::string_view CvCertificateType = "CV-Zertifikat";

// A certificate as a medium delivers it: its type text and its DER bytes.
// Every medium of the system delivers X.509 certificates, typed
// Constants::X509CertificateType.
class Certificate {
public:
    Certificate(const std::string& type, const ByteArray& data);
    Certificate(const Certificate&) = default;
    Certificate& operator=(const Certificate&) = default;
    virtual ~Certificate();

    virtual std::string getType() const;
    virtual ByteArray getData() const;
    // The RSA public key of an X.509 certificate. NotSupportedException for
    // another type; ContentException 79 when the data is no certificate or
    // holds no RSA key.
    virtual RsaPublicKey getPublicKey() const;

private:
    ByteArray data_;
    std::string type_;
};

} // namespace SecurityApi
