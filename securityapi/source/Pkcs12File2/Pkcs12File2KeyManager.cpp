/*
 * Leaves the other key identifier lookups to the base class and refuses both requests for a
 * decryption key, with the same exception and text whatever the account.
 */
#include "Pkcs12File2/Pkcs12File2KeyManager.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyIdentifier.h"
#include "Pkcs12File2/Pkcs12File2.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File2/Pkcs12File2KeyManager"};

} // namespace

Pkcs12File2KeyManager::Pkcs12File2KeyManager(Pkcs12File2* medium) : Pkcs12FileKeyManager(medium) {}

Pkcs12File2KeyManager::~Pkcs12File2KeyManager() = default;

HeapObjectPtr<KeyIdentifier> Pkcs12File2KeyManager::getDecryptionKey(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, "DecryptionKey not supported");
}

// Without a decryption key there is no waiting one either, so this raises just like
// getDecryptionKey.
HeapObjectPtr<KeyIdentifier> Pkcs12File2KeyManager::getDecryptionKeyBuffer(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, "DecryptionKey not supported");
}

} // namespace SecurityApi
