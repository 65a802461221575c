/*
 * Reports key states from the medium's state fields and has the medium activate single stores.
 * Both sides work on the same medium, which is not owned here. Saving is left to
 * activateStoreAndSave.
 */
#include "Pkcs12File2/Pkcs12File2KeyStateManager.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "Pkcs12File2/Pkcs12File2.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File2/Pkcs12File2KeyStateManager"};

} // namespace

Pkcs12File2KeyStateManager::Pkcs12File2KeyStateManager(Pkcs12File2* medium)
    : Pkcs12FileKeyStateManager(medium), medium_(medium)
{
}

Pkcs12File2KeyStateManager::~Pkcs12File2KeyStateManager() = default;

// Two flags come from the medium, the states of the authentication key and of the waiting one, and
// a value other than 0 counts as set. The rest are constants, so the signature keys do not show
// here.
KeyState Pkcs12File2KeyStateManager::getKeyState(const BankingAccount& /*account*/)
{
    return KeyState(false, medium_->authKeyState != 0, true, true, false,
                    medium_->newAuthKeyState != 0, false, false);
}

void Pkcs12File2KeyStateManager::activateKey(const KeyIdentifier& key)
{
    switch (key.getKeyType()) {
    case KeyType::UserSigning:
        medium_->activateStoreAndSave(Pkcs12File2::kAuthStore);
        break;
    case KeyType::UserDigitalSigning:
        medium_->activateStoreAndSave(Pkcs12File2::kDigStore);
        break;
    case KeyType::UserSigningBuffer:
        medium_->activateStoreAndSave(Pkcs12File2::kNewAuthStore);
        break;
    case KeyType::UserDigitalSigningBuffer:
        medium_->activateStoreAndSave(Pkcs12File2::kNewDigStore);
        break;
    case KeyType::BankSignature:
    case KeyType::BankEncryption:
        // Leaves without a save, since there is no user store to activate.
        return;
    default:
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
}

} // namespace SecurityApi
