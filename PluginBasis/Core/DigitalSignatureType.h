#pragma once

#include "Core/AuthSignatureType.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// How a medium computes a digital (electronic) signature (EBICS A00x, HBCI
// RDH profiles); padding and hash kinds numbered as in AuthSignatureType.
// A plain value.
class DigitalSignatureType {
public:
    static constexpr int32_t A004 = 0;
    static constexpr int32_t A005 = 1;
    static constexpr int32_t A006 = 2;
    static constexpr int32_t DES1 = 3;
    static constexpr int32_t RDH1 = 4;
    static constexpr int32_t RDH2 = 5;
    static constexpr int32_t RDH3 = 6;
    static constexpr int32_t RDH5 = 7;
    static constexpr int32_t RDH6 = 8;
    static constexpr int32_t RDH7 = 9;
    static constexpr int32_t RDH8 = 10;
    static constexpr int32_t RDH9 = 11;
    static constexpr int32_t RDH10 = 12;

    // NotSupportedException "invalid type '<name>' for digital signature"
    // for DES1 and for codes outside the table.
    explicit DigitalSignatureType(int32_t code);

    int32_t getCode() const noexcept { return code_; }
    int32_t getPaddingKind() const noexcept { return paddingKind_; }
    int32_t getHashKind() const noexcept { return hashKind_; }
    // Set for A004, A005 and A006: EBICS hashes their order data without
    // CR, LF and Ctrl-Z bytes.
    bool isEbics() const noexcept { return ebics_; }
    // Set for A006.
    bool getFirstSpecialFlag() const noexcept { return firstSpecial_ != 0; }
    // Set for RDH1.
    bool getSecondSpecialFlag() const noexcept { return secondSpecial_ != 0; }

    std::string getName() const { return nameOf(code_); }
    // "A004" ... "RDH10"; "unknown" outside the table.
    static std::string nameOf(int32_t code);

    // The digest of the hash kind, filtered for the EBICS types (kind 1 and
    // 2 only; a filtered SHA-1 does not exist). NotSupportedException
    // "invalid type '<name>' for dig signature" otherwise.
    HashFunction getHashFunction() const;
    // sha1, sha256 or ripemd160 by the hash kind, whatever the EBICS flag.
    HashFunction getUnfilteredHashFunction() const;

    bool operator==(const DigitalSignatureType&) const = default;

private:
    int32_t paddingKind_;
    int32_t hashKind_;
    bool ebics_;
    uint8_t firstSpecial_;
    uint8_t secondSpecial_;
    int32_t code_;
};

} // namespace ZeroradaRudazazUdozar
