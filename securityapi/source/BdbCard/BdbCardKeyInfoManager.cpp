/*
 * Looks up a key's log entry by its public key number and returns version and number as integers.
 */
#include "BdbCard/BdbCardKeyInfoManager.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "BdbCard/BdbCardKeyManager.h"

namespace SecurityApi {

BdbCardKeyInfoManager::~BdbCardKeyInfoManager() = default;

KeyInfo BdbCardKeyInfoManager::getKeyInfo(const KeyIdentifier& key)
{
    const unsigned char keyNumber = BdbCardKeyManager::keyNumberOf(key);
    const BdbCardKeyDescriptor descriptor =
        card_->getDF_BANKING()->getEF_KEY_LOG()->readKeyDescriptor(keyNumber);
    // KeyInfo takes the version first and the number second. A reset entry gives 0 for both.
    return KeyInfo(BdbCardKeyDescriptor::decimalValue(descriptor.getVersion()),
                   BdbCardKeyDescriptor::decimalValue(descriptor.getNumber()));
}

} // namespace SecurityApi
