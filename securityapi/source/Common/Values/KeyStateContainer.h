#pragma once

#include "Common/Values/KeyState.h"

#include <cstdint>

namespace SecurityApi {

// The one-byte stored form of a KeyState, as key files and card records keep
// it. The byte has fewer flags than the state: both user keys share one
// "not both active" bit and both bank keys one "validated" bit.
class KeyStateContainer {
public:
    static constexpr uint32_t kUserKeysNotActive = 0x01;
    static constexpr uint32_t kRah = 0x02;
    static constexpr uint32_t kBankKeysValidated = 0x04;
    static constexpr uint32_t kDecryptionKeyBuffered = 0x08;
    static constexpr uint32_t kSignatureKeyBuffered = 0x10;
    static constexpr uint32_t kLocked = 0x20;

    KeyStateContainer() = default;
    explicit KeyStateContainer(uint32_t flags) noexcept : flags_(flags) {}
    KeyStateContainer(const KeyStateContainer&) = default;
    KeyStateContainer& operator=(const KeyStateContainer&) = default;
    virtual ~KeyStateContainer();

    virtual void setKeyState(const KeyState& state);
    virtual void setFlags(uint32_t flags);
    virtual KeyState getKeyState() const;
    // The stored byte: the low byte of the flag word.
    virtual unsigned char encode() const;

    bool operator==(const KeyStateContainer& other) const noexcept
    {
        return flags_ == other.flags_;
    }

private:
    uint32_t flags_ = 0;
};

} // namespace SecurityApi
