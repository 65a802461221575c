#pragma once

#include "Common/Media/KeyStateManager.h"

namespace SecurityApi {

class BdbCard;

// The key states of a BDB card's bank access, read from and written to the
// status bytes of the key log: active user keys, validated bank keys and
// user key pairs waiting in the generation buffer.
class BdbCardKeyStateManager : public KeyStateManager {
public:
    // The medium is not owned; the medium factory owns both.
    explicit BdbCardKeyStateManager(BdbCard* card) : card_(card) {}
    ~BdbCardKeyStateManager() override;

    // An account without a bank reference names no slot: its user keys
    // count as active (nothing to make or send), its bank keys as not
    // validated, without reading the card.
    KeyState getKeyState(const BankingAccount& account) override;
    // NotSupportedException 251.
    void lockKeys(const BankingAccount& account) override;
    void unlockKeys(const BankingAccount& account) override;
    // A bank key is marked validated; a user key is activated, a buffered
    // pair moved into its slot. ParameterException 287 for another
    // identifier, 285 for a key type the path does not take;
    // ContentException 286 for a user key neither 10, 02, 07 nor 00.
    void activateKey(const KeyIdentifier& key) override;
    // Bank keys only: ParameterException 287 or 284.
    void deactivateKey(const KeyIdentifier& key) override;
    // NotSupportedException 256.
    void setRah(uint16_t bankReference, bool rah) override;

private:
    void activateUserKey(const KeyIdentifier& key);

    BdbCard* card_;
};

} // namespace SecurityApi
