/*
 * Answers key information requests by passing them on to the public-key store.
 */
#include "SeccosCard/SeccosKeyInfoManager.h"

#include "SeccosCard/SeccosPublicKeyStore.h"

namespace SecurityApi {

SeccosKeyInfoManager::~SeccosKeyInfoManager() = default;

KeyInfo SeccosKeyInfoManager::getKeyInfo(const KeyIdentifier& key)
{
    return publicKeys_->getKeyInfo(key);
}

} // namespace SecurityApi
