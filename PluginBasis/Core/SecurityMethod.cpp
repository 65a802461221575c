/*
 * Turns method texts into pairs of signature types and back into names. Both parsers normalise the
 * text, pick out its codes by regular expression and end in refuse when nothing fits, so a
 * SecurityMethod they return has both parts set. The two yes/no queries run the parsers and drop
 * the result, which keeps their answer in step with what parsing accepts.
 */
#include "Core/SecurityMethod.h"

#include "Common/Exceptions/Raise.h"
#include "Core/Tools.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/SimpleException.h"

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SecurityMethod"};

std::string normalized(std::string_view text)
{
    return Tools::toUpper(Tools::trim(text));
}

// The default argument is evaluated where refuse is called, so the exception carries the line in
// the parser and not one in here. [[noreturn]] is what lets parseHbci end with this call instead
// of a return.
[[noreturn]] void refuse(const std::string& normalizedText,
                         SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    SecurityApi::raise<SecurityApi::NotSupportedException>(
        {kSource, where}, "Security method not supported: " + normalizedText);
}

} // namespace

SecurityMethod::SecurityMethod(const AuthSignatureType& authType,
                               const Optional<DigitalSignatureType>& digitalType)
    : valid_(true), authType_(authType), digitalType_(digitalType)
{
}

AuthSignatureType SecurityMethod::getAuthSignatureType() const
{
    if (!authType_) {
        SecurityApi::raise<SecurityApi::SimpleException>(kSource, "invalid SecurityMethod");
    }
    return *authType_;
}

DigitalSignatureType SecurityMethod::getDigitalSignatureType() const
{
    if (!digitalType_) {
        SecurityApi::raise<SecurityApi::SimpleException>(kSource, "invalid SecurityMethod");
    }
    return *digitalType_;
}

// Two absent parts compare equal as well, so a default-constructed value gives a single "unknown".
std::string SecurityMethod::toString() const
{
    const std::string auth = authType_ ? authType_->getName() : "unknown";
    const std::string digital = digitalType_ ? digitalType_->getName() : "unknown";
    return auth == digital ? auth : auth + "/" + digital;
}

SecurityMethod SecurityMethod::parseEbics(std::string_view text)
{
    const std::string method = normalized(text);
    const std::string auth = Tools::regexExtract("(X00[0-9])/A00[0-9]", method);
    int32_t authCode = 0;
    if (auth == "X001") {
        authCode = AuthSignatureType::X001;
    } else if (auth == "X002") {
        authCode = AuthSignatureType::X002;
    } else {
        refuse(method);
    }
    // Both patterns describe the same whole text and differ only in which half is the group, so
    // the two codes come from the same place: "X002/A005" gives "X002" above and "A005" here.
    const std::string digital = Tools::regexExtract("X00[0-9]/(A00[0-9])", method);
    int32_t digitalCode = 0;
    if (digital == "A004") {
        digitalCode = DigitalSignatureType::A004;
    } else if (digital == "A005") {
        digitalCode = DigitalSignatureType::A005;
    } else if (digital == "A006") {
        digitalCode = DigitalSignatureType::A006;
    } else {
        refuse(method);
    }
    return SecurityMethod(AuthSignatureType(authCode), DigitalSignatureType(digitalCode));
}

SecurityMethod SecurityMethod::parseHbci(std::string_view text)
{
    const std::string method = normalized(text);
    // The digits are optional in the pattern, so a bare "RDH" gives an empty text, just like a
    // text without "RDH". Both become 0 below and are refused.
    const std::string digits = Tools::regexExtract("RDH([0-9]*)", method);
    // Tools::toInt gives -1 for digits beyond the 32-bit range, which fails
    // below like any other unknown profile.
    const int32_t n = digits.empty() ? 0 : Tools::toInt(digits);
    // The type codes run on without a gap where profile 4 is left out, hence the two offsets: RDH3
    // gives codes 5 and 6, RDH5 gives 6 and 7, RDH10 gives 11 and 12.
    if (n >= 1 && n <= 3) {
        return SecurityMethod(AuthSignatureType(n + 2), DigitalSignatureType(n + 3));
    }
    if (n >= 5 && n <= 10) {
        return SecurityMethod(AuthSignatureType(n + 1), DigitalSignatureType(n + 2));
    }
    refuse(method);
}

bool SecurityMethod::isEbicsSecurityMethod(std::string_view text)
{
    try {
        parseEbics(text);
        return true;
    } catch (const SecurityApi::NotSupportedException&) {
        return false;
    }
}

bool SecurityMethod::isHbciSecurityMethod(std::string_view text)
{
    try {
        parseHbci(text);
        return true;
    } catch (const SecurityApi::NotSupportedException&) {
        return false;
    }
}

} // namespace ZeroradaRudazazUdozar
