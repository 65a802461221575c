/*
 * Refuses key generation for this kind of medium: generateKeys raises before touching any state,
 * whichever key it is asked for, and the constructor keeps the medium pointer but drops both key
 * lengths.
 */
#include "Pkcs12File/Pkcs12FileKeyGenerator.h"

#include "Common/Exceptions/ActionNotAllowedException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/Pkcs12FileKeyGenerator"};

} // namespace

Pkcs12FileKeyGenerator::Pkcs12FileKeyGenerator(Pkcs12File* medium, uint16_t /*signKeyLength*/,
                                               uint16_t /*digSignKeyLength*/)
    : medium_(medium)
{
}

Pkcs12FileKeyGenerator::~Pkcs12FileKeyGenerator() = default;

void Pkcs12FileKeyGenerator::generateKeys(const KeyIdentifier& /*key*/)
{
    raise<ActionNotAllowedException>(kSource, "PKCS12File does not support KeyGenerator.");
}

} // namespace SecurityApi
