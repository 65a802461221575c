/*
 * Reports a constant key state and treats the calls that would change it in two ways. Locking,
 * unlocking and setRah raise, while activation and deactivation return without effect. No method
 * reads the medium, so the order of calls does not matter.
 */
#include "Pkcs12File/Pkcs12FileKeyStateManager.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyState.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/Pkcs12FileKeyStateManager"};

} // namespace

Pkcs12FileKeyStateManager::Pkcs12FileKeyStateManager(Pkcs12File* medium) : medium_(medium) {}

Pkcs12FileKeyStateManager::~Pkcs12FileKeyStateManager() = default;

KeyState Pkcs12FileKeyStateManager::getKeyState(const BankingAccount& /*account*/)
{
    return KeyState(true, true, true, true, false, false, false, false);
}

void Pkcs12FileKeyStateManager::lockKeys(const BankingAccount& /*account*/)
{
    raise<NotSupportedException>(kSource, MessageId::KeyUnlockNotSupportedDisk, "PKCS12");
}

void Pkcs12FileKeyStateManager::unlockKeys(const BankingAccount& /*account*/)
{
    raise<NotSupportedException>(kSource, MessageId::KeyUnlockNotSupportedDisk, "PKCS12");
}

// Returns quietly, unlike lockKeys, so a caller that activates keys as a routine step can carry
// on. A later getKeyState gives the same flags as before.
void Pkcs12FileKeyStateManager::activateKey(const KeyIdentifier& /*key*/) {}

void Pkcs12FileKeyStateManager::deactivateKey(const KeyIdentifier& /*key*/) {}

void Pkcs12FileKeyStateManager::setRah(uint16_t /*bankReference*/, bool /*rah*/)
{
    raise<NotSupportedException>(kSource, MessageId::KeyStateManagerNotSupportedMedium);
}

} // namespace SecurityApi
