#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/RsaPublicKey.h"
#include "Core/InputParameters.h"
#include "Core/Logger.h"

#include <string_view>

namespace ZeroradaRudazazUdozar {

// The check of the bank's signing-key certificate that a page sends when the
// medium does not hold the bank's key.
namespace CertificateVerifyProcessor {

// The settings value (under the product key of the machine-wide settings)
// that holds the deployment's root certificate as Base64 of its DER bytes.
// It is the only trust anchor; nothing is built in, so a deployment without
// it accepts no bank certificate.
inline constexpr std::string_view RootCertificateValue = "BankRootCertificate";

// The RSA key of the certificate in "BankSignKeyCertificate", once the
// certificate has been verified against the root certificate: signed
// directly by the root (or the root itself) and within its validity period
// now. Every call parses and verifies again. Throws
// InvalidInputParameterFormatException for a certificate that cannot be
// read, holds no RSA key or does not verify, SimpleException for a missing
// root certificate or an internal OpenSSL failure.
SecurityApi::RsaPublicKey
getPubKeyFromCheckedCertificate(const SecurityApi::HeapObjectPtr<Logger>& logger,
                                const SecurityApi::HeapObjectPtr<InputParameters>& parameters);

} // namespace CertificateVerifyProcessor

} // namespace ZeroradaRudazazUdozar
