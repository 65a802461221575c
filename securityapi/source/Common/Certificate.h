#pragma once

#include "Common/ByteArray.h"
#include "Common/RsaPublicKey.h"

#include <string>

namespace SecurityApi {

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
