/*
 * Stores eight independent flags about the keys of a bank access and changes them one at a time.
 * No setter checks or touches another flag, so any combination can be held. KeyStateContainer
 * packs these flags into a byte and builds a KeyState again from it.
 */
#include "Common/Values/KeyState.h"

namespace SecurityApi {

// All eight arguments are bool, so two swapped ones still compile; check the order at each call.
KeyState::KeyState(bool userCipherKeyActive, bool userSigningKeyActive, bool bankCipherKeyValidated,
                   bool bankSigningKeyValidated, bool decryptionKeyBuffered,
                   bool signatureKeyBuffered, bool locked, bool rah)
    : userCipherKeyActive_(userCipherKeyActive), userSigningKeyActive_(userSigningKeyActive),
      bankCipherKeyValidated_(bankCipherKeyValidated),
      bankSigningKeyValidated_(bankSigningKeyValidated),
      decryptionKeyBuffered_(decryptionKeyBuffered), signatureKeyBuffered_(signatureKeyBuffered),
      locked_(locked), rah_(rah)
{
}

KeyState::~KeyState() = default;

// The reference is to this same object, so a chain such as setLocked(true).setRah(false) changes
// it in place.
KeyState& KeyState::setUserCipherKeyActive(bool value)
{
    userCipherKeyActive_ = value;
    return *this;
}

KeyState& KeyState::setUserSigningKeyActive(bool value)
{
    userSigningKeyActive_ = value;
    return *this;
}

KeyState& KeyState::setBankCipherKeyValidated(bool value)
{
    bankCipherKeyValidated_ = value;
    return *this;
}

KeyState& KeyState::setBankSigningKeyValidated(bool value)
{
    bankSigningKeyValidated_ = value;
    return *this;
}

KeyState& KeyState::setDecryptionKeyBuffered(bool value)
{
    decryptionKeyBuffered_ = value;
    return *this;
}

KeyState& KeyState::setSignatureKeyBuffered(bool value)
{
    signatureKeyBuffered_ = value;
    return *this;
}

KeyState& KeyState::setLocked(bool value)
{
    locked_ = value;
    return *this;
}

KeyState& KeyState::setRah(bool value)
{
    rah_ = value;
    return *this;
}

} // namespace SecurityApi
