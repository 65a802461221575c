/*
 * Works out the key state that follows when a key is activated or deactivated. Both methods copy
 * the given state, choose the flags by key type and return the changed copy, so the caller has to
 * keep the result for it to take effect. Key types outside the listed ones raise
 * ParameterException.
 */
#include "Common/KeyStateManager.h"

#include "Common/KeyNotValidatedException.h"
#include "Common/KeyTypes.h"
#include "Common/Messages.h"
#include "Common/ParameterException.h"

namespace SecurityApi {

namespace {

const char* const kSource = "../securityapi/source/Common/KeyStateManager";

} // namespace

KeyStateManager::~KeyStateManager() = default;

KeyState KeyStateManager::activatedState(const KeyState& state, int32_t keyType, bool keyExists) {
    KeyState result(state);
    switch (keyType) {
    case KeyType::BankSignature:
        // Only the two bank keys must exist to be activated; the user key types never look at
        // keyExists.
        if (!keyExists) {
            throw KeyNotValidatedException(formatMessage(18), __LINE__, kSource);
        }
        return result.setBankSigningKeyValidated(true);
    case KeyType::BankEncryption:
        if (!keyExists) {
            throw KeyNotValidatedException(formatMessage(16), __LINE__, kSource);
        }
        return result.setBankCipherKeyValidated(true);
    case KeyType::UserSigning:
    case KeyType::UserDecryption:
        // Either user key type sets both flags: activating UserSigning also marks the cipher key
        // active.
        return result.setUserCipherKeyActive(true).setUserSigningKeyActive(true);
    default:
        throw ParameterException(formatMessage(287), __LINE__, kSource);
    }
}

KeyState KeyStateManager::deactivatedState(const KeyState& state, int32_t keyType) {
    KeyState result(state);
    switch (keyType) {
    case KeyType::BankSignature:
    case KeyType::BankEncryption:
        // Withdraws both bank validations whichever bank key is named, whereas activation sets
        // just the named one.
        return result.setBankSigningKeyValidated(false).setBankCipherKeyValidated(false);
    case KeyType::UserSigning:
    case KeyType::UserDecryption:
        return result.setUserCipherKeyActive(false).setUserSigningKeyActive(false);
    default:
        throw ParameterException(formatMessage(287), __LINE__, kSource);
    }
}

} // namespace SecurityApi
