#pragma once

#include "Core/AuthSignatureType.h"
#include "Core/DigitalSignatureType.h"
#include "Dialog/Optional.h"

#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// How a user's medium signs: an authentication type and a digital type.
// EBICS writes the two names joined by a slash (X002/A005); HBCI writes one
// RDH profile (RDH10) that fixes both. A plain value; the default one is
// empty (not valid, no parts).
class SecurityMethod {
public:
    SecurityMethod() = default;
    explicit SecurityMethod(const AuthSignatureType& authType,
                            const Optional<DigitalSignatureType>& digitalType = std::nullopt);

    bool isValid() const noexcept { return valid_; }
    bool hasAuthSignatureType() const noexcept { return authType_.has_value(); }
    bool hasDigitalSignatureType() const noexcept { return digitalType_.has_value(); }
    // SimpleException "invalid SecurityMethod" when the part is absent.
    AuthSignatureType getAuthSignatureType() const;
    DigitalSignatureType getDigitalSignatureType() const;

    // The two names joined by "/", one name when both are the same (RDH2),
    // "unknown" for an absent part.
    std::string toString() const;

    // Both rules trim the text (blanks, tabs, CR, LF) and upper-case it
    // first, and look for their pattern anywhere in it. A text they do not
    // accept gives NotSupportedException "Security method not supported: "
    // with the normalised text.
    // EBICS: X001 or X002, "/", A004, A005 or A006.
    static SecurityMethod parseEbics(std::string_view text);
    // HBCI: "RDH" and a decimal number from 1 to 10 other than 4.
    static SecurityMethod parseHbci(std::string_view text);
    // Whether the parse accepts the text; exceptions other than
    // NotSupportedException pass through.
    static bool isEbicsSecurityMethod(std::string_view text);
    static bool isHbciSecurityMethod(std::string_view text);

    bool operator==(const SecurityMethod&) const = default;

private:
    bool valid_ = false;
    Optional<AuthSignatureType> authType_;
    Optional<DigitalSignatureType> digitalType_;
};

} // namespace ZeroradaRudazazUdozar
