#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// The answer of one card or terminal command: every byte received (data,
// then SW1 SW2), the status word, and whether the terminal itself answered.
// An answer made from sensitive bytes (a challenge, a deciphered key) keeps
// them sensitive, so they are wiped with every copy.
class CardResponse {
public:
    CardResponse() = default;
    CardResponse(const void* buffer, unsigned length, int fromTerminal, bool sensitive = false);
    CardResponse(const ByteArray& bytes, int fromTerminal);

    uint16_t getStatusWord() const noexcept { return statusWord_; }
    uint8_t getSW1() const noexcept { return static_cast<uint8_t>(statusWord_ >> 8); }
    uint8_t getSW2() const noexcept { return static_cast<uint8_t>(statusWord_ & 0xFF); }
    ByteArray getData() const;
    bool hasStatusWord() const noexcept { return bytes_.size() >= 2; }
    bool isFromTerminal() const noexcept { return fromTerminal_; }
    const ByteArray& getBytes() const noexcept { return bytes_; }
    bool isSensitive() const noexcept { return bytes_.isSensitive(); }

    // Longest answer a response can hold.
    static constexpr unsigned kMaxLength = 65535;

private:
    void setBytes(const ByteArray& bytes);

    uint16_t statusWord_ = 0;
    ByteArray bytes_;
    bool fromTerminal_ = false;
};

} // namespace SecurityApi
