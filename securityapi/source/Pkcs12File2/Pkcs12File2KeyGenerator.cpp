/*
 * Turns a key generation request for a key type into a new key pair in the matching store of the
 * medium.
 */
#include "Pkcs12File2/Pkcs12File2KeyGenerator.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "Pkcs12File2/Pkcs12File2.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File2/Pkcs12File2KeyGenerator"};

} // namespace

// The base class gets the medium too; the own pointer keeps the derived type, which
// generateUserKey needs.
Pkcs12File2KeyGenerator::Pkcs12File2KeyGenerator(Pkcs12File2* medium, uint16_t signKeyLength,
                                                 uint16_t digSignKeyLength)
    : Pkcs12FileKeyGenerator(medium, signKeyLength, digSignKeyLength), medium_(medium)
{
}

Pkcs12File2KeyGenerator::~Pkcs12File2KeyGenerator() = default;

// An unsuitable key type raises before the medium is touched, with this class as the error source.
void Pkcs12File2KeyGenerator::generateKeys(const KeyIdentifier& key)
{
    const int32_t index = Pkcs12File2::storeOfKeyType(key.getKeyType(), kSource);
    medium_->generateUserKey(index);
}

} // namespace SecurityApi
