#pragma once

#include "Common/Media/KeyStateManager.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/PublicKeyRSA.h"

#include <cstdint>
#include <functional>

namespace SecurityApi {

class SeccosBankManager;
class SeccosCard;
class SeccosKeyManager;
class SeccosPublicKeyStore;

// The key states of a SECCOS card's bank entries, kept in their notepad
// records; the flags change in pairs (both user keys, both bank keys), as
// the record keeps one bit for each pair. Validating a bank key also stores
// the hash value of the bank's keys in the entry: over the signing key, or
// over the encryption key for a bank without one.
class SeccosKeyStateManager : public KeyStateManager {
public:
    // None of the companions is owned; all outlive the manager.
    SeccosKeyStateManager(SeccosCard* card, SeccosPublicKeyStore* publicKeys,
                          SeccosBankManager* banks, SeccosKeyManager* keys);
    ~SeccosKeyStateManager() override;

    KeyState getKeyState(const BankingAccount& account) override;
    void lockKeys(const BankingAccount& account) override;
    void unlockKeys(const BankingAccount& account) override;
    // KeyNotValidatedException 18 or 16 when the bank key is not in the
    // store; ParameterException 287 for types other than 0 to 3.
    void activateKey(const KeyIdentifier& key) override;
    void deactivateKey(const KeyIdentifier& key) override;
    void setRah(uint16_t bankReference, bool rah) override;

    // The hash of a bank key: RIPEMD-160 (kind 1) or SHA-256 (kind 2) over
    // the exponent left-padded to the modulus length, then the modulus.
    virtual ByteArray computeBankKeyHash(const PublicKeyRSA& bankKey, int32_t kind);

    // Whether the hash value in the entry is that of the bank's key in the
    // store (the signing key, else the encryption key); the two values go
    // to the out-parameters given.
    bool getBankKeyHashValues(const BankingAccount& account, ByteArray* hashOnCard = nullptr,
                              ByteArray* hashForKey = nullptr);

private:
    // Reads the state of the record, changes it and writes it back.
    void changeState(uint16_t recordNumber, const std::function<void(KeyState&)>& change);
    KeyState readState(uint16_t recordNumber);
    void storeHashValue(const KeyIdentifier& key);

    SeccosCard* card_;
    SeccosPublicKeyStore* publicKeys_;
    SeccosBankManager* banks_;
    SeccosKeyManager* keys_;
};

} // namespace SecurityApi
