#pragma once

#include "Common/Values/BankingAccount.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyState.h"

#include <cstdint>

namespace SecurityApi {

// Reads and changes the key flags of the bank entries of a medium. Every
// change is written back to the entry. Key types a medium cannot handle are
// refused with ParameterException 287.
class KeyStateManager {
public:
    virtual KeyState getKeyState(const BankingAccount& account) = 0;
    virtual void lockKeys(const BankingAccount& account) = 0;
    virtual void unlockKeys(const BankingAccount& account) = 0;
    // Bank keys (types 1, 2) are validated, user keys (0, 3) activated
    // together; buffered keys (4, 5) are taken over as the active keys in the
    // way of the medium kind.
    virtual void activateKey(const KeyIdentifier& key) = 0;
    // Types 1 and 2 clear both bank-key flags, 0 and 3 both user-key flags.
    virtual void deactivateKey(const KeyIdentifier& key) = 0;
    // Sets or clears the RAH flag of the entry at a bank reference.
    virtual void setRah(uint16_t bankReference, bool rah) = 0;
    virtual ~KeyStateManager();

    // The flag rules every medium shares, for the key types 0 to 3: the
    // state after activating a key of that type. A bank key must exist on
    // the entry (keyExists), else KeyNotValidatedException 18 (signature
    // key) or 16 (encryption key). Other types raise ParameterException 287;
    // a medium handles its buffered keys before it calls this.
    static KeyState activatedState(const KeyState& state, int32_t keyType, bool keyExists);
    // The state after deactivating a key of type 0 to 3; 287 for others.
    static KeyState deactivatedState(const KeyState& state, int32_t keyType);
};

} // namespace SecurityApi
