/*
 * Converts between the eight flags of a KeyState and a flag word whose low byte is stored. The
 * conversion loses detail: a state with one active user key and one validated bank key becomes
 * 0x05 and reads back with no user key active and both bank keys validated.
 */
#include "Common/Values/KeyStateContainer.h"

namespace SecurityApi {

KeyStateContainer::~KeyStateContainer() = default;

void KeyStateContainer::setKeyState(const KeyState& state)
{
    flags_ = 0;
    if (state.isBankCipherKeyValidated() || state.isBankSigningKeyValidated()) {
        flags_ |= kBankKeysValidated;
    }
    // This bit is inverted: a default KeyState gives 0x01, while a zero word means both user keys
    // are active.
    if (!(state.isUserCipherKeyActive() && state.isUserSigningKeyActive())) {
        flags_ |= kUserKeysNotActive;
    }
    if (state.isLocked()) {
        flags_ |= kLocked;
    }
    if (state.isDecryptionKeyBuffered()) {
        flags_ |= kDecryptionKeyBuffered;
    }
    if (state.isSignatureKeyBuffered()) {
        flags_ |= kSignatureKeyBuffered;
    }
    if (state.isRah()) {
        flags_ |= kRah;
    }
}

void KeyStateContainer::setFlags(uint32_t flags)
{
    flags_ = flags;
}

KeyState KeyStateContainer::getKeyState() const
{
    const bool userKeysActive = (flags_ & kUserKeysNotActive) == 0;
    const bool bankKeysValidated = (flags_ & kBankKeysValidated) != 0;
    return KeyState(userKeysActive, userKeysActive, bankKeysValidated, bankKeysValidated,
                    (flags_ & kDecryptionKeyBuffered) != 0, (flags_ & kSignatureKeyBuffered) != 0,
                    (flags_ & kLocked) != 0, (flags_ & kRah) != 0);
}

unsigned char KeyStateContainer::encode() const
{
    // Higher bits given to setFlags are dropped here, yet operator== still compares them.
    return static_cast<unsigned char>(flags_ & 0xFF);
}

} // namespace SecurityApi
