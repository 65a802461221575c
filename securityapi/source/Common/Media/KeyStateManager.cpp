/*
 * Works out the key flags of a bank entry after a key is activated or deactivated, without
 * touching the medium itself. Both functions copy the given state, change the flags that belong to
 * the key type and return the result; storing it is left to the caller.
 */
#include "Common/Media/KeyStateManager.h"

#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/KeyStateManager"};

} // namespace

KeyStateManager::~KeyStateManager() = default;

KeyState KeyStateManager::activatedState(const KeyState& state, int32_t keyType, bool keyExists)
{
    KeyState result(state);
    switch (keyType) {
    case KeyType::BankSignature:
        if (!keyExists) {
            raise<KeyNotValidatedException>(
                kSource, MessageId::BankKeysCannotValidatedBecauseKeyVerification);
        }
        // Validates this key alone: after activating type 1 the cipher-key flag still has its old
        // value, so type 2 needs a call of its own.
        return result.setBankSigningKeyValidated(true);
    case KeyType::BankEncryption:
        if (!keyExists) {
            raise<KeyNotValidatedException>(kSource,
                                            MessageId::BankKeysCannotValidatedBecauseEncryptionKey);
        }
        return result.setBankCipherKeyValidated(true);
    case KeyType::UserSigning:
    case KeyType::UserDecryption:
        // keyExists is not looked at for user keys; type 0 or type 3 alone sets both flags.
        return result.setUserCipherKeyActive(true).setUserSigningKeyActive(true);
    default:
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
}

KeyState KeyStateManager::deactivatedState(const KeyState& state, int32_t keyType)
{
    KeyState result(state);
    switch (keyType) {
    case KeyType::BankSignature:
    case KeyType::BankEncryption:
        // Unlike activation, one bank key takes the other with it: with both validated,
        // deactivating type 1 leaves neither, and each must be activated again.
        return result.setBankSigningKeyValidated(false).setBankCipherKeyValidated(false);
    case KeyType::UserSigning:
    case KeyType::UserDecryption:
        return result.setUserCipherKeyActive(false).setUserSigningKeyActive(false);
    default:
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
}

} // namespace SecurityApi
