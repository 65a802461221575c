/*
 * Keeps an RSA key together with its number, version and name on the medium. Only the constructor
 * normalises its input; the setters leave number, version and name untouched.
 */
#include "Common/Values/PublicKeyRSA.h"

#include "Common/Text/StringFunctions.h"

namespace SecurityApi {

PublicKeyRSA::PublicKeyRSA() = default;

PublicKeyRSA::PublicKeyRSA(const ByteArray& modulus, const ByteArray& exponent, uint16_t keyNumber,
                           uint16_t keyVersion, const std::string& name)
    : modulus_(modulus), exponent_(exponent), keyNumber_(keyNumber), keyVersion_(keyVersion),
      name_(trim(name))
{
    modulus_.trimLeft(0x00);
    exponent_.trimLeft(0x00);
}

PublicKeyRSA::~PublicKeyRSA() = default;

void PublicKeyRSA::setModulus(const ByteArray& modulus)
{
    modulus_ = modulus;
}

void PublicKeyRSA::setExponent(const ByteArray& exponent)
{
    exponent_ = exponent;
}

bool PublicKeyRSA::isComplete() const
{
    // Zero marks a number or version as not set, as after default construction.
    return !modulus_.empty() && !exponent_.empty() && keyNumber_ != 0 && keyVersion_ != 0;
}

RsaPublicKey PublicKeyRSA::toRsaPublicKey() const
{
    // The RsaPublicKey constructor strips leading zeros that a setter may have let in.
    return RsaPublicKey(modulus_, exponent_);
}

} // namespace SecurityApi
