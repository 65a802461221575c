/*
 * Refuses each request to generate keys with NotSupportedException, whatever key is named and
 * without using the card.
 */
#include "SeccosCard/SeccosKeyGenerator.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosKeyGenerator"};

} // namespace

SeccosKeyGenerator::~SeccosKeyGenerator() = default;

void SeccosKeyGenerator::generateKeys(const KeyIdentifier&)
{
    raise<NotSupportedException>(kSource, MessageId::GenerationKeysNotSupported);
}

} // namespace SecurityApi
