#pragma once

#include "Core/SignatureTypeValue.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// What the certificate-store signing needs of a signature type.
struct SignatureParameters {
    int32_t paddingKind = 1; // 1 PKCS#1 type 1; 0 PSS, 2 and 3 ISO 9796 are refused
    int32_t hashKind = 0;    // 0 SHA-1, 1 SHA-256, 2 RIPEMD-160
    int32_t hashFilter = 0;  // 1 the EBICS filter, else none
    bool hashTwice = false;  // a given hash value is hashed once more

    template <class Type> static SignatureParameters of(const SignatureTypeValue<Type>& type)
    {
        return SignatureParameters{type.getPaddingKind(), type.getHashKind(),
                                   type.isEbics() ? 1 : 0, type.getFirstSpecialFlag()};
    }
};

} // namespace ZeroradaRudazazUdozar
