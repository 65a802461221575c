/*
 * Adds the electronic-signature key and its buffer to the identifiers of the RDH-2 base class.
 * Both are built from type and account alone, so getting one does not show that the file holds the
 * key.
 */
#include "Rdh2DiskEbics/Rdh2DiskEbicsKeyManager.h"

#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

Rdh2DiskEbicsKeyManager::Rdh2DiskEbicsKeyManager(Rdh2DiskEbics* medium) : Rdh2DiskKeyManager(medium)
{
}

Rdh2DiskEbicsKeyManager::~Rdh2DiskEbicsKeyManager() = default;

HeapObjectPtr<KeyIdentifier>
Rdh2DiskEbicsKeyManager::getDigitalSigningKey(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::UserDigitalSigning, account);
}

HeapObjectPtr<KeyIdentifier>
Rdh2DiskEbicsKeyManager::getDigitalSigningKeyBuffer(const BankingAccount& account)
{
    return KeyIdentifier::create(KeyType::UserDigitalSigningBuffer, account);
}

} // namespace SecurityApi
