#pragma once

#include "Core/SignatureTypeValue.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// How a medium computes an authentication signature (EBICS X00x, HBCI RDH
// profiles): the padding kind of the software verifier (0 RSASSA-PSS,
// 1 PKCS#1 v1.5 block type 1, 2 ISO/IEC 9796-2, 3 ISO/IEC 9796-1) and the
// hash kind (0 SHA-1, 1 SHA-256, 2 RIPEMD-160). The EBICS flag is never set
// for authentication: no authentication hash is filtered. The first special
// flag is set for RDH7 and RDH9, the second for RDH1. A plain value.
class AuthSignatureType : public SignatureTypeValue<AuthSignatureType> {
public:
    static constexpr int32_t X001 = 0;
    static constexpr int32_t X002 = 1;
    static constexpr int32_t DES1 = 2;
    static constexpr int32_t RDH1 = 3;
    static constexpr int32_t RDH2 = 4;
    static constexpr int32_t RDH3 = 5;
    static constexpr int32_t RDH5 = 6;
    static constexpr int32_t RDH6 = 7;
    static constexpr int32_t RDH7 = 8;
    static constexpr int32_t RDH8 = 9;
    static constexpr int32_t RDH9 = 10;
    static constexpr int32_t RDH10 = 11;

    // NotSupportedException "invalid type '<name>' for auth signature" for
    // codes outside the table. DES1 has no padding kind (-1): the card
    // signs the RIPEMD-160 hash value with a MAC of its own.
    explicit AuthSignatureType(int32_t code);

    std::string getName() const { return nameOf(getCode()); }
    // "X001" ... "RDH10"; "unknown" outside the table.
    static std::string nameOf(int32_t code);

    // sha1, sha256 or ripemd160 by the hash kind; never filtered.
    HashFunction getHashFunction() const;

    bool operator==(const AuthSignatureType&) const = default;
};

} // namespace ZeroradaRudazazUdozar
