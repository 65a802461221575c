#include "Pkcs12File2/Pkcs12File2KeyManager.h"

#include "Common/KeyIdentifier.h"
#include "Common/NotSupportedException.h"
#include "Common/Raise.h"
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

HeapObjectPtr<KeyIdentifier> Pkcs12File2KeyManager::getDecryptionKeyBuffer(const BankingAccount&)
{
    raise<NotSupportedException>(kSource, "DecryptionKey not supported");
}

} // namespace SecurityApi
