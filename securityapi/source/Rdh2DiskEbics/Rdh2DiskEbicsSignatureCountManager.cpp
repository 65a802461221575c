/*
 * Reads and sets the signature counter through the RDH-2 base class. Both methods use the same key
 * translation, so a value set for a key is read back from the same place.
 */
#include "Rdh2DiskEbics/Rdh2DiskEbicsSignatureCountManager.h"

#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {

// Only the electronic-signature key is translated here.
HeapObjectPtr<KeyIdentifier> counted(const KeyIdentifier& key)
{
    // Type 6 becomes 0 and 0 stays 0, so both share one counter. Other types go on unchanged, 4 as
    // 4 for example, and the base class decides about them.
    const int32_t type =
        key.getKeyType() == KeyType::UserDigitalSigning ? KeyType::UserSigning : key.getKeyType();
    return KeyIdentifier::create(type, key.getBankingAccount());
}

} // namespace

Rdh2DiskEbicsSignatureCountManager::Rdh2DiskEbicsSignatureCountManager(Rdh2DiskEbics* medium)
    : Rdh2DiskSignatureCountManager(medium)
{
}

Rdh2DiskEbicsSignatureCountManager::~Rdh2DiskEbicsSignatureCountManager() = default;

int32_t Rdh2DiskEbicsSignatureCountManager::getSignatureCounter(const KeyIdentifier& key)
{
    return Rdh2DiskSignatureCountManager::getSignatureCounter(*counted(key));
}

void Rdh2DiskEbicsSignatureCountManager::setSignatureCounter(const KeyIdentifier& key,
                                                             int32_t value)
{
    Rdh2DiskSignatureCountManager::setSignatureCounter(*counted(key), value);
}

} // namespace SecurityApi
