#pragma once

#include "Common/Media/KeyManager.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/KeyIdentifier.h"

namespace SecurityApi {

class CardBankKeyIdentifier;
class CardHolderKeyIdentifier;

// The key numbers of a BDB card's bank slot r: user signing key 0x80 + r
// (second pair the signing-key buffer 0x8F), user cipher key 0x85 + r
// (buffer 0x8E), bank signing key 0x90 + r, bank cipher key 0x95 + r; every
// identifier carries version 0x60. Slots above 5 have no keys of their own
// (their numbers are other slots' keys): SimpleException 248.
//
// An account without a bank reference still gets identifiers (the security
// box asks which keys the medium has before a bank is chosen), but they name
// no slot: every companion takes its key numbers through keyNumberOf,
// holderKeyOf or bankKeyOf, which refuse them with ContentException 25
// before the card is read or written.
class BdbCardKeyManager : public KeyManager {
public:
    static constexpr unsigned char kKeyVersion = 0x60;

    HeapObjectPtr<KeyIdentifier> getEncryptionKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDecryptionKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getSigningKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getVerifySignKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getSigningKeyBuffer(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDecryptionKeyBuffer(const BankingAccount& account) override;
    // NotSupportedException 211 and 213.
    HeapObjectPtr<KeyIdentifier> getDigitalSigningKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDigitalSigningKeyBuffer(const BankingAccount& account) override;
    ~BdbCardKeyManager() override;

    // The public key number; ParameterException 249 for an identifier that
    // is neither a card bank key nor a card holder key, ContentException 25
    // for an account without a bank reference.
    static unsigned char getKeyNumber(const HeapObjectPtr<KeyIdentifier>& key);
    // The same with ParameterException 287 for an identifier of another
    // class: the key number every companion uses.
    static unsigned char keyNumberOf(const KeyIdentifier& key);
    // The identifier as a card holder key or a card bank key:
    // ParameterException 287 for the other kind, ContentException 25 for an
    // account without a bank reference.
    static const CardHolderKeyIdentifier& holderKeyOf(const KeyIdentifier& key);
    static const CardBankKeyIdentifier& bankKeyOf(const KeyIdentifier& key);
    // Null when the identifier is of the other kind.
    static const CardBankKeyIdentifier* asBankKey(const KeyIdentifier& key);
    static const CardHolderKeyIdentifier* asHolderKey(const KeyIdentifier& key);
    static const CardBankKeyIdentifier* asBankKey(const HeapObjectPtr<KeyIdentifier>& key);
    static const CardHolderKeyIdentifier* asHolderKey(const HeapObjectPtr<KeyIdentifier>& key);
};

} // namespace SecurityApi
