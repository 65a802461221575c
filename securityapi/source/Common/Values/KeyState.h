#pragma once

namespace SecurityApi {

// The key flags of one bank access on a medium. The eight flags are held and
// passed in the order of the constructor's arguments.
class KeyState {
public:
    KeyState() = default;
    KeyState(bool userCipherKeyActive, bool userSigningKeyActive, bool bankCipherKeyValidated,
             bool bankSigningKeyValidated, bool decryptionKeyBuffered, bool signatureKeyBuffered,
             bool locked, bool rah);
    KeyState(const KeyState&) = default;
    KeyState& operator=(const KeyState&) = default;
    virtual ~KeyState();

    // Each setter returns the state itself so that calls can be chained.
    KeyState& setUserCipherKeyActive(bool value);
    KeyState& setUserSigningKeyActive(bool value);
    KeyState& setBankCipherKeyValidated(bool value);
    KeyState& setBankSigningKeyValidated(bool value);
    KeyState& setDecryptionKeyBuffered(bool value);
    KeyState& setSignatureKeyBuffered(bool value);
    KeyState& setLocked(bool value);
    KeyState& setRah(bool value);

    bool isUserCipherKeyActive() const { return userCipherKeyActive_; }
    bool isUserSigningKeyActive() const { return userSigningKeyActive_; }
    bool isBankCipherKeyValidated() const { return bankCipherKeyValidated_; }
    bool isBankSigningKeyValidated() const { return bankSigningKeyValidated_; }
    bool isDecryptionKeyBuffered() const { return decryptionKeyBuffered_; }
    bool isSignatureKeyBuffered() const { return signatureKeyBuffered_; }
    bool isLocked() const { return locked_; }
    bool isRah() const { return rah_; }

private:
    bool userCipherKeyActive_ = false;
    bool userSigningKeyActive_ = false;
    bool bankCipherKeyValidated_ = false;
    bool bankSigningKeyValidated_ = false;
    bool decryptionKeyBuffered_ = false;
    bool signatureKeyBuffered_ = false;
    bool locked_ = false;
    bool rah_ = false;
};

} // namespace SecurityApi
