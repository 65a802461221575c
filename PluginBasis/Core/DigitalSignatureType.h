#pragma once

#include "Core/SignatureTypeValue.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// How a medium computes a digital (electronic) signature (EBICS A00x, HBCI
// RDH profiles); padding and hash kinds numbered as in AuthSignatureType.
// The EBICS flag is set for A004, A005 and A006: EBICS hashes their order
// data without CR, LF and Ctrl-Z bytes. The first special flag is set for
// A006, the second for RDH1. A plain value.
class DigitalSignatureType : public SignatureTypeValue<DigitalSignatureType> {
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
    // for codes outside the table. DES1 has no padding kind (-1), as the
    // authentication type.
    explicit DigitalSignatureType(int32_t code);

    std::string getName() const { return nameOf(getCode()); }
    // "A004" ... "RDH10"; "unknown" outside the table.
    static std::string nameOf(int32_t code);

    // The digest of the hash kind, filtered for the EBICS types (kind 1 and
    // 2 only; a filtered SHA-1 does not exist). NotSupportedException
    // "invalid type '<name>' for dig signature" otherwise.
    HashFunction getHashFunction() const;
    // sha1, sha256 or ripemd160 by the hash kind, whatever the EBICS flag.
    HashFunction getUnfilteredHashFunction() const;

    bool operator==(const DigitalSignatureType&) const = default;
};

} // namespace ZeroradaRudazazUdozar
