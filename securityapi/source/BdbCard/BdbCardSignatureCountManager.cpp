/*
 * Hands the counter calls of the media interface on to the functions of
 * BdbCardSignatureCountProzessor, adding the card and converting between the signed interface type
 * and the unsigned counter.
 */
#include "BdbCard/BdbCardSignatureCountManager.h"

#include "BdbCard/BdbCardSignatureCountProzessor.h"

namespace SecurityApi {

BdbCardSignatureCountManager::~BdbCardSignatureCountManager() = default;

int32_t BdbCardSignatureCountManager::getSignatureCounter(const KeyIdentifier& key)
{
    return static_cast<int32_t>(BdbCardSignatureCountProzessor::getCounter(card_, key));
}

void BdbCardSignatureCountManager::setSignatureCounter(const KeyIdentifier& key, int32_t value)
{
    BdbCardSignatureCountProzessor::setCounter(card_, key, static_cast<uint32_t>(value));
}

} // namespace SecurityApi
