#pragma once

#include "Core/SecurityMethod.h"
#include "SecurityBox/SecurityBoxFactory.h"

#include <cstdint>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// A chip-card or key-file factory (Base) of one protocol family, which fixes
// how the plug-in type reads security methods: EBICS with the EBICS syntax
// and digital signatures, HBCI and Secoder with the HBCI syntax and without.
template <class Base, int32_t Family> class FamilySecurityBoxFactory : public Base {
public:
    SecurityMethod parseSecurityMethod(std::string_view text) const override
    {
        return isEbics ? SecurityMethod::parseEbics(text) : SecurityMethod::parseHbci(text);
    }
    bool isValidSecurityMethod(std::string_view text) const override
    {
        return isEbics ? SecurityMethod::isEbicsSecurityMethod(text)
                       : SecurityMethod::isHbciSecurityMethod(text);
    }
    bool supportsDigitalSignature() const override { return isEbics; }

protected:
    FamilySecurityBoxFactory() : Base(Family) {}

private:
    static constexpr bool isEbics = Family == ProtocolFamily::EBICS;
};

} // namespace ZeroradaRudazazUdozar
